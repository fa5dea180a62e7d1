// The Level fields on their own: which angle each field holds, the ranges,
// Forward going round, Reset, and AnglesChanged only for the user's edits.
#include "chrome/level_fields.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QVBoxLayout>
#include <QSignalSpy>
#include <QTest>

namespace {

class LevelFieldsTest : public testing::Test {
 protected:
  void SetUp() override {
    fields.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fields));
  }
  // Replaces the field's text by keys, as a user would.
  static void Type(QDoubleSpinBox& field, const QString& text) {
    field.setFocus();
    QTest::keyClick(&field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(&field, text);
  }
  LevelFields fields;
  QSignalSpy changed{&fields, &LevelFields::AnglesChanged};
};

void ExpectAngles(const stitch::ViewAngles& expected, const stitch::ViewAngles& shown) {
  EXPECT_DOUBLE_EQ(shown.yaw, expected.yaw);
  EXPECT_DOUBLE_EQ(shown.pitch, expected.pitch);
  EXPECT_DOUBLE_EQ(shown.roll, expected.roll);
}

TEST_F(LevelFieldsTest, ShowsSetAnglesInTheirFieldsWithoutSignalling) {
  const struct {
    stitch::ViewAngles set;
    stitch::ViewAngles shown;
  } cases[] = {
      {{30, -12, 7}, {30, -12, 7}},
      {{12.34, -0.26, 179.96}, {12.3, -0.3, 180}},  // one decimal
      {{270, 200, -200}, {-90, 180, -180}},         // forward goes round, the others stop
      {{-180, 0, 0}, {180, 0, 0}},
      {{-540.5, 0, 0}, {179.5, 0, 0}},
      {{0, 0, 0}, {0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.set.yaw << "," << c.set.pitch << "," << c.set.roll);
    fields.SetAngles(c.set);
    ExpectAngles(c.shown, fields.Angles());
  }
  EXPECT_EQ(changed.count(), 0);
}

TEST_F(LevelFieldsTest, TypingInAFieldChangesItsAngle) {
  const struct {
    QDoubleSpinBox& field;
    QString typed;
    stitch::ViewAngles expected;  // the fields typed so far
  } cases[] = {
      {fields.RollField(), "7.5", {0, 0, 7.5}},
      {fields.PitchField(), "-12", {0, -12, 7.5}},
      {fields.ForwardField(), "-45", {-45, -12, 7.5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field.objectName().toStdString());
    const qsizetype before = changed.count();
    Type(c.field, c.typed);
    EXPECT_GT(changed.count(), before);
    ExpectAngles(c.expected, fields.Angles());
  }
}

TEST_F(LevelFieldsTest, ForwardStepsRoundTheBackWhileRollAndPitchStop) {
  fields.SetAngles({180, 180, 180});
  for (QDoubleSpinBox* field :
       {&fields.RollField(), &fields.PitchField(), &fields.ForwardField()}) {
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Up);
  }
  ExpectAngles({-180, 180, 180}, fields.Angles());
  QTest::keyClick(&fields.ForwardField(), Qt::Key_Up);
  EXPECT_DOUBLE_EQ(fields.Angles().yaw, -179);
  EXPECT_EQ(changed.count(), 2);  // the two steps of Forward
}

TEST_F(LevelFieldsTest, ResetSetsAllToZeroAndSignalsOnce) {
  fields.SetAngles({30, -12, 7});
  QTest::mouseClick(&fields.ResetButton(), Qt::LeftButton);
  ExpectAngles({0, 0, 0}, fields.Angles());
  EXPECT_EQ(changed.count(), 1);
}

// In a dialog (the player's Level box, the converter window) Return ends
// the typing; it must not press Reset as the dialog's default button.
TEST(LevelFieldsInADialog, ReturnKeepsWhatWasTyped) {
  QDialog dialog;
  auto* layout = new QVBoxLayout(&dialog);
  LevelFields fields(&dialog);
  layout->addWidget(&fields);
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  fields.ForwardField().setFocus();
  QTest::keyClick(&fields.ForwardField(), Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(&fields.ForwardField(), "90");
  QTest::keyClick(&fields.ForwardField(), Qt::Key_Return);
  EXPECT_DOUBLE_EQ(fields.Angles().yaw, 90);
  EXPECT_TRUE(dialog.isVisible());
}

}  // namespace
