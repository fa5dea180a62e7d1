#pragma once
// A window's control as a test reaches it: by its id, which the window
// sets as the control's objectName. Only the window's own children count,
// since a child panel may reuse an id (the upload window's 1033 is not
// the converter's UP button).
#include <QString>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

namespace testing_support {

template <class Control = QWidget>
Control& ControlById(const QWidget& window, int id) {
  auto* control =
      window.findChild<Control*>(QString::number(id), Qt::FindDirectChildrenOnly);
  if (control == nullptr) {
    // A test cannot go on without it; say which one is missing.
    std::fprintf(stderr, "%s has no control %d of the type asked for\n",
                 qPrintable(window.objectName()), id);
    std::abort();
  }
  return *control;
}

}  // namespace testing_support
