#pragma once
// LevelFields: the three angles of a panorama's turn as the user types
// them, with a reset. "Roll" and "Pitch" level the horizon, "Forward" picks
// the direction in the panorama's centre (the yaw); all in degrees. Shared by
// the converter window's Level row and the player's Level box.
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QWidget>

#include "stitch/view_rotation.h"

class LevelFields : public QWidget {
  Q_OBJECT

 public:
  explicit LevelFields(QWidget* parent = nullptr);

  stitch::ViewAngles Angles() const;
  // Shows angles without emitting AnglesChanged (a drag of the level tool
  // or a new file sets them from outside).
  void SetAngles(const stitch::ViewAngles& angles);

  QDoubleSpinBox& RollField() { return roll_; }
  QDoubleSpinBox& PitchField() { return pitch_; }
  QDoubleSpinBox& ForwardField() { return forward_; }
  QPushButton& ResetButton() { return reset_; }

 signals:
  // The user changed a field or pressed Reset.
  void AnglesChanged();

 private:
  QDoubleSpinBox roll_;
  QDoubleSpinBox pitch_;
  QDoubleSpinBox forward_;
  QPushButton reset_;
};
