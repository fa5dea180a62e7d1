#pragma once
// The converter window's messages to itself and the preview pane's to its
// converter window. The preview pane also reads the video surface's
// messages (render/), the player core's (player/) and the range slider's
// (skin/); 1174 is the range slider's change there, not the float panel's.
#include "platform/messages.h"

namespace converter {

// Posted by the converter window's Min button to the window that owns it
// (the player), which minimises itself and with it the converter.
constexpr unsigned UM_MINIMIZE_OWNER = 1143;

// Posted by the converter window to itself.
constexpr unsigned UM_PHOTO_JOB = 1185;
constexpr unsigned UM_VIDEO_JOB = 1186;
constexpr unsigned UM_CANCEL_JOB = 1189;
constexpr unsigned UM_CLOSE_CONVERTER = 1190;
// Posted by the preview pane to the converter window when a range marker
// moved.
constexpr unsigned UM_REFRESH_OUTPUT = 1191;
// Posted by the converter window's video job (from its worker thread) to
// the window: the job named its output and runs; the job has ended (the
// outcome waits in the window's mailbox).
constexpr unsigned UM_VIDEO_JOB_STARTED = 1192;
constexpr unsigned UM_VIDEO_JOB_ENDED = 1193;

// The preview pane's messages to itself.
constexpr unsigned UM_PREVIEW_PLAY_PAUSE = 1129;
constexpr unsigned UM_PREVIEW_SEEK = 1136;  // lParam percent
// lParam of the player core's UM_PLAYER_EVENT stop (player/) as the preview
// pane reads it: its notification function reports the end of the media
// with kPreviewEndOfMedia; the converter window asks it to stop with
// kPreviewStopRequest.
constexpr platform::LParam kPreviewEndOfMedia = 1175;
constexpr platform::LParam kPreviewStopRequest = 0;

}  // namespace converter
