#pragma once
// What the X server itself holds about the program's windows and the
// pointer, read and driven over a connection of the test's own (so nothing
// the toolkit caches answers): window titles as the window manager reads
// them, where a window's client area sits on the screen, and a real
// pointer (xdotool's XTest events) that the window manager sees too.
#include <QCoreApplication>
#include <QPoint>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <stdexcept>
#include <string>

#include "support/wait.h"

// After Qt: Xlib's macros (None, Bool, ...) would break Qt's headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace testing_support {

class XServerProbe {
 public:
  XServerProbe() : display_(XOpenDisplay(nullptr)) {
    if (!display_) throw std::runtime_error("no X display for the probe");
  }
  ~XServerProbe() { XCloseDisplay(display_); }
  XServerProbe(const XServerProbe&) = delete;
  XServerProbe& operator=(const XServerProbe&) = delete;

  // WM_NAME in UTF-8, whatever encoding the window gave it (STRING,
  // COMPOUND_TEXT or UTF8_STRING).
  QString WmName(unsigned long window) {
    XTextProperty property{};
    if (!XGetWMName(display_, window, &property)) return QString();
    char** list = nullptr;
    int count = 0;
    QString name;
    if (property.nitems == 0) {
      name = QString();
    } else if (Xutf8TextPropertyToTextList(display_, &property, &list, &count) >= Success &&
               count > 0 && list) {
      name = QString::fromUtf8(list[0]);
    }
    if (list) XFreeStringList(list);
    if (property.value) XFree(property.value);
    return name;
  }

  // _NET_WM_NAME (UTF8_STRING).
  QString NetWmName(unsigned long window) {
    const Atom name = XInternAtom(display_, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display_, "UTF8_STRING", False);
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    QString text;
    if (XGetWindowProperty(display_, window, name, 0, 4096, False, utf8, &type, &format, &items,
                           &after, &data) == Success &&
        data && format == 8)
      text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<int>(items));
    if (data) XFree(data);
    return text;
  }

  // The client area's top-left corner on the screen.
  QPoint ClientOrigin(unsigned long window) {
    int x = 0, y = 0;
    Window child = 0;
    XSync(display_, False);
    XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
    return {x, y};
  }

  // An EWMH window manager runs: the root names a check window that names
  // itself.
  bool WindowManagerRuns() {
    const Atom check = XInternAtom(display_, "_NET_SUPPORTING_WM_CHECK", False);
    const unsigned long root = CheckWindowOf(DefaultRootWindow(display_), check);
    return root != 0 && CheckWindowOf(root, check) == root;
  }

  // The real pointer, through xdotool (XTest): the window manager sees it
  // as it sees a user's. The toolkit's events are handled meanwhile.
  void MovePointer(QPoint at) { XdoTool({"mousemove", QString::number(at.x()), QString::number(at.y())}); }
  void PressLeft() { XdoTool({"mousedown", "1"}); }
  void ReleaseLeft() { XdoTool({"mouseup", "1"}); }
  void ClickRight() { XdoTool({"click", "3"}); }
  // A key by its X keysym name ("Menu", "Escape"), to the focused window.
  void PressKey(const QString& keysym) { XdoTool({"key", keysym}); }

 private:
  unsigned long CheckWindowOf(unsigned long window, Atom check) {
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    unsigned long named = 0;
    if (XGetWindowProperty(display_, window, check, 0, 1, False, XA_WINDOW, &type, &format, &items,
                           &after, &data) == Success &&
        data && format == 32 && items == 1)
      named = *reinterpret_cast<unsigned long*>(data);
    if (data) XFree(data);
    return named;
  }

  static void XdoTool(const QStringList& arguments) {
    QProcess xdotool;
    xdotool.start("xdotool", arguments);
    if (!xdotool.waitForStarted() ||
        !WaitUntil([&] { return xdotool.state() == QProcess::NotRunning; }) ||
        xdotool.exitCode() != 0)
      throw std::runtime_error("xdotool " + arguments.join(' ').toStdString() + " failed");
  }

  Display* display_;
};

}  // namespace testing_support
