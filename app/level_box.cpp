/*
 * Lays out the level fields in a non-modal dialog fixed to its layout's size.
 */
#include "app/level_box.h"

#include <QVBoxLayout>

LevelBox::LevelBox(QWidget* owner) : QDialog(owner), fields_(this) {
  setWindowTitle(tr("Level"));
  setModal(false);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(&fields_);
  layout->setSizeConstraint(QLayout::SetFixedSize);
}
