/*
 * Reads a control id from a widget's objectName and posts scroll messages carrying it; a null
 * widget or non-numeric name gives 0.
 */
#include "skin/skin_messages.h"

#include <QWidget>

namespace skin {

int ControlId(const QWidget* widget) {
  bool ok = false;
  const int id = widget ? widget->objectName().toInt(&ok) : 0;
  return ok ? id : 0;
}

void PostScroll(QWidget* slider, int code, int position) {
  platform::PostWindowMessage(slider->parentWidget(), WM_HSCROLL, MakeScrollWParam(code, position),
                              ControlId(slider));
}

}  // namespace skin
