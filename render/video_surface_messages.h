#pragma once
// What the video surface (and the renderer drawing into it) tells the
// window that owns it. Any owner of a video surface reads these: the
// player window and the converter's preview pane.
#include "platform/messages.h"

namespace render {

// A drag amount or a release speed in surface pixels, x to the left and y
// downward as the view turns; valid only while the send lasts.
struct ViewVector {
  float x = 0.0f;
  float y = 0.0f;
};

// The pointer is in the strip at the top of the surface (the float panel's
// cue). No parameters.
constexpr unsigned UM_VIDEO_POINTER_TOP = 1173;
// A frame was drawn; sent by the surface after the renderer posted it.
constexpr unsigned UM_FRAME_DRAWN = 1180;
// Sent: lParam a ViewVector, the drag since the last move (pixels x 5).
constexpr platform::PointerMessage<ViewVector> UM_VIEW_DRAG{1181};
// Sent: lParam a ViewVector, the speed at release (pixels per second).
constexpr platform::PointerMessage<ViewVector> UM_VIEW_FLING{1182};
// lParam the negated wheel delta of one notch (-120 or 120).
constexpr unsigned UM_VIEW_ZOOM = 1183;
// lParam the handle of a drop; the owner reads it with DroppedFiles.
constexpr unsigned UM_VIDEO_DROPFILES = 1187;
// Sent when the left button goes down on the surface. No parameters.
constexpr unsigned UM_VIDEO_LBUTTONDOWN = 1188;
// Posted when the X server exposed the surface (a window over it went away)
// and what it shows must be drawn again. No parameters.
constexpr unsigned UM_VIDEO_EXPOSED = 1194;

}  // namespace render
