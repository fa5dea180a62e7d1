#pragma once
// Hands a move or a resize of a top-level window to the X window manager
// (_NET_WM_MOVERESIZE), from the pointer position of the press that
// starts it.
//
// The press position travels with the request because the toolkit's own
// request (QWindow::startSystemMove) sends the last pointer position seen
// by the top-level's own X window, and a press on a native child (the
// player's caption bar, a sibling of the native video surface) never
// reaches that window: the manager then takes a stale point, often the
// window's origin, for the grabbed one, and the window jumps so that its
// corner sits under the pointer.
#include <QPoint>
#include <Qt>

class QWindow;

namespace platform {

enum class WindowManagerDrag {
  kStarted,          // the window manager follows the pointer until the release
  kNoWindowManager,  // an X server with no manager that takes such requests
  kNotX11,           // another windowing system: ask the toolkit
};

// window: a shown top-level window; globalPos: the press in the toolkit's
// screen coordinates; no edges: a move, else a resize at those edges.
WindowManagerDrag StartWindowManagerDrag(QWindow* window, QPoint globalPos, Qt::Edges edges);

}  // namespace platform
