#pragma once
// The player's "Level" box: the Level fields in a small window of their own
// beside the player, not modal, so the picture follows the fields while the
// user types. Closing it leaves the turn as it is.
#include <QDialog>

#include "chrome/level_fields.h"

class LevelBox : public QDialog {
  Q_OBJECT

 public:
  explicit LevelBox(QWidget* owner);

  LevelFields& Fields() { return fields_; }

 private:
  LevelFields fields_;
};
