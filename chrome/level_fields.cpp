/*
 * Offers three angle boxes in degrees and a Reset button. An edit in a box emits AnglesChanged,
 * and the listener then reads Angles. SetAngles emits nothing, so an owner can write angles back
 * while handling a change without starting a loop.
 */
#include "chrome/level_fields.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <cmath>

namespace {

constexpr double kHalfTurn = 180.0;
constexpr int kDecimals = 1;

void SetUpAngleField(QDoubleSpinBox& field) {
  field.setRange(-kHalfTurn, kHalfTurn);
  field.setDecimals(kDecimals);
  field.setSingleStep(1.0);
  field.setSuffix(QStringLiteral("\u00b0"));
  field.setAlignment(Qt::AlignRight);
  field.setAccelerated(true);
}

// A forward direction in (-180, 180]: a drag may turn past the back.
double WrappedForward(double degrees) {
  // The remainder lies in [-180, 180]: 190 gives -170, while 540 gives -180, which the next line
  // turns into 180.
  double wrapped = std::remainder(degrees, 2 * kHalfTurn);
  return wrapped == -kHalfTurn ? kHalfTurn : wrapped;
}

void AddField(QHBoxLayout& row, const QString& text, QDoubleSpinBox& field) {
  // The row must already be installed on a widget, which becomes the label's parent and owner.
  auto* label = new QLabel(text, row.parentWidget());
  label->setBuddy(&field);
  row.addWidget(label);
  row.addWidget(&field);
}

}  // namespace

LevelFields::LevelFields(QWidget* parent)
    : QWidget(parent), roll_(this), pitch_(this), forward_(this), reset_(tr("Reset"), this) {
  for (QDoubleSpinBox* field : {&roll_, &pitch_, &forward_}) {
    SetUpAngleField(*field);
    connect(field, &QDoubleSpinBox::valueChanged, this, [this] { emit AnglesChanged(); });
  }
  // Forward goes round: one step past the back comes in from the other side.
  forward_.setWrapping(true);
  roll_.setObjectName(QStringLiteral("roll"));
  pitch_.setObjectName(QStringLiteral("pitch"));
  forward_.setObjectName(QStringLiteral("forward"));

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  AddField(*row, tr("Roll"), roll_);
  AddField(*row, tr("Pitch"), pitch_);
  AddField(*row, tr("Forward"), forward_);
  row->addWidget(&reset_);
  // In a dialog, Return ends the typing rather than pressing Reset.
  reset_.setAutoDefault(false);

  connect(&reset_, &QPushButton::clicked, this, [this] {
    // SetAngles is silent, so the signal is emitted by hand, once for all three fields.
    SetAngles({});
    emit AnglesChanged();
  });
}

stitch::ViewAngles LevelFields::Angles() const {
  return {forward_.value(), pitch_.value(), roll_.value()};
}

// The blockers hold until the function returns. Forward is wrapped first because setValue clamps
// to the range, even in a wrapping box: 190 would become 180. Roll and pitch are clamped, and each
// value is rounded to one decimal, so Angles may differ slightly from what was set.
void LevelFields::SetAngles(const stitch::ViewAngles& angles) {
  const QSignalBlocker rollBlocker(roll_);
  const QSignalBlocker pitchBlocker(pitch_);
  const QSignalBlocker forwardBlocker(forward_);
  roll_.setValue(angles.roll);
  pitch_.setValue(angles.pitch);
  forward_.setValue(WrappedForward(angles.yaw));
}
