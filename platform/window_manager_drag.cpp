#include "platform/window_manager_drag.h"

#include <QGuiApplication>
#include <QWindow>
#include <cstdlib>
#include <cstring>
#include <vector>

// After Qt: the X headers' macros would break Qt's.
#include <xcb/xcb.h>

namespace platform {
namespace {

// _NET_WM_MOVERESIZE directions (EWMH).
constexpr uint32_t kSizeTopLeft = 0;
constexpr uint32_t kSizeTop = 1;
constexpr uint32_t kSizeTopRight = 2;
constexpr uint32_t kSizeRight = 3;
constexpr uint32_t kSizeBottomRight = 4;
constexpr uint32_t kSizeBottom = 5;
constexpr uint32_t kSizeBottomLeft = 6;
constexpr uint32_t kSizeLeft = 7;
constexpr uint32_t kMove = 8;
constexpr uint32_t kLeftButton = 1;

uint32_t MoveResizeDirection(Qt::Edges edges) {
  const bool left = edges & Qt::LeftEdge;
  const bool right = edges & Qt::RightEdge;
  const bool top = edges & Qt::TopEdge;
  const bool bottom = edges & Qt::BottomEdge;
  if (top && left) return kSizeTopLeft;
  if (top && right) return kSizeTopRight;
  if (bottom && left) return kSizeBottomLeft;
  if (bottom && right) return kSizeBottomRight;
  if (top) return kSizeTop;
  if (bottom) return kSizeBottom;
  if (left) return kSizeLeft;
  if (right) return kSizeRight;
  return kMove;
}

struct X11 {
  xcb_connection_t* connection = nullptr;
  xcb_window_t root = 0;
};

// The toolkit's own connection: the press's implicit pointer grab belongs
// to it, and only it can give that grab up for the manager.
X11 ToolkitConnection() {
  X11 x11;
  auto* native = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (!native || !native->connection()) return x11;
  x11.connection = native->connection();
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(x11.connection)).data;
  if (screen) x11.root = screen->root;
  return x11;
}

std::vector<xcb_atom_t> InternAtoms(xcb_connection_t* connection,
                                    std::initializer_list<const char*> names) {
  std::vector<xcb_intern_atom_cookie_t> cookies;
  for (const char* name : names)
    cookies.push_back(xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name));
  std::vector<xcb_atom_t> atoms;
  for (xcb_intern_atom_cookie_t cookie : cookies) {
    xcb_generic_error_t* error = nullptr;
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, &error);
    atoms.push_back(reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE});
    std::free(reply);
    std::free(error);
  }
  return atoms;
}

// The 32-bit values of a property; empty when it or the window is missing
// (the error is taken here, so the toolkit does not report it).
std::vector<uint32_t> Property32(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t name,
                                 xcb_atom_t type) {
  std::vector<uint32_t> values;
  xcb_generic_error_t* error = nullptr;
  xcb_get_property_reply_t* reply = xcb_get_property_reply(
      connection, xcb_get_property(connection, 0, window, name, type, 0, 4096), &error);
  if (reply && reply->format == 32) {
    const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply));
    values.assign(data, data + xcb_get_property_value_length(reply) / 4);
  }
  std::free(reply);
  std::free(error);
  return values;
}

// A manager that has gone leaves its properties on the root window; its
// check window, which must name itself, goes with it.
bool ManagerTakesMoveResize(const X11& x11) {
  const std::vector<xcb_atom_t> atoms = InternAtoms(
      x11.connection, {"_NET_SUPPORTING_WM_CHECK", "_NET_SUPPORTED", "_NET_WM_MOVERESIZE"});
  const xcb_atom_t check = atoms[0], supported = atoms[1], moveResize = atoms[2];
  if (check == XCB_ATOM_NONE || moveResize == XCB_ATOM_NONE) return false;
  const std::vector<uint32_t> checkWindow = Property32(x11.connection, x11.root, check, XCB_ATOM_WINDOW);
  if (checkWindow.size() != 1) return false;
  if (Property32(x11.connection, checkWindow[0], check, XCB_ATOM_WINDOW) != checkWindow) return false;
  for (uint32_t atom : Property32(x11.connection, x11.root, supported, XCB_ATOM_ATOM))
    if (atom == moveResize) return true;
  return false;
}

}  // namespace

WindowManagerDrag StartWindowManagerDrag(QWindow* window, QPoint globalPos, Qt::Edges edges) {
  const X11 x11 = ToolkitConnection();
  if (!x11.connection) return WindowManagerDrag::kNotX11;
  if (!window || !ManagerTakesMoveResize(x11)) return WindowManagerDrag::kNoWindowManager;
  // The X server counts in device pixels.
  const QPoint root = (QPointF(globalPos) * window->devicePixelRatio()).toPoint();
  xcb_client_message_event_t message;
  std::memset(&message, 0, sizeof message);
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = static_cast<xcb_window_t>(window->winId());
  message.type = InternAtoms(x11.connection, {"_NET_WM_MOVERESIZE"})[0];
  message.data.data32[0] = static_cast<uint32_t>(root.x());
  message.data.data32[1] = static_cast<uint32_t>(root.y());
  message.data.data32[2] = MoveResizeDirection(edges);
  message.data.data32[3] = kLeftButton;
  message.data.data32[4] = 1;  // source: an application
  // The manager cannot grab the pointer while the press's grab holds it.
  xcb_ungrab_pointer(x11.connection, XCB_CURRENT_TIME);
  xcb_send_event(x11.connection, 0, x11.root,
                 XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&message));
  xcb_flush(x11.connection);
  return WindowManagerDrag::kStarted;
}

}  // namespace platform
