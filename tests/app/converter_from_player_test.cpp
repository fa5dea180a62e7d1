// The converter as a user reaches it: the player window plays a dual-lens
// video, its Converter button opens the converter with that file, the range
// slider's thumbs trim it and Start converts it with the real conversion
// library. Everything runs under Xvfb with the real engine and renderer.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <optional>

#include "app/video_player_app.h"
#include "app/video_player_dlg.h"
#include "converter/composite_dlg.h"
#include "converter/output_directory_setting.h"
#include "platform/dialog_service.h"
#include "stitch/spherical.h"
#include "support/control_by_id.h"
#include "support/range_slider_drag.h"
#include "support/scoped_env.h"
#include "support/screenshot.h"
#include "support/shell.h"
#include "support/wait.h"

namespace {

using testing_support::ControlById;
using testing_support::WaitUntil;

// The converter's controls, found by their ids.
CButtonEx& Button(const CCompositeDlg& converter, int id) {
  return ControlById<CButtonEx>(converter, id);
}
QLabel& ProgressText(const CCompositeDlg& converter) {
  return ControlById<QLabel>(converter, CCompositeDlg::kProgressTextId);
}
QLabel& TimeLeftText(const CCompositeDlg& converter) {
  return ControlById<QLabel>(converter, CCompositeDlg::kTimeLeftTextId);
}
QLineEdit& OutputNameBox(const CCompositeDlg& converter) {
  return ControlById<QLineEdit>(converter, CCompositeDlg::kOutputNameId);
}
QComboBox& QualityBox(const CCompositeDlg& converter) {
  return ControlById<QComboBox>(converter, CCompositeDlg::kQualityId);
}

const QString kSim = NIVARO_SIM_MEDIA_DIR;
// Built from kSim, so it has to stay below it: globals of one source file are initialised in the
// order of their definitions.
const QString kLongVideo = kSim + "/dual_video_960x480_60s.mp4";  // 60 s

// Returns the length in seconds as ffprobe reports it. Output that is not a number gives 0, so an
// unreadable file fails the duration check.
double DurationOf(const QString& path) {
  return std::strtod(testing_support::command_output(
                         "ffprobe -v error -show_entries format=duration -of csv=p=0 " +
                         testing_support::quoted(path.toStdString()))
                         .c_str(),
                     nullptr);
}

class ConverterFromPlayer : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(root.isValid());
    const QString temp = root.path() + "/tmp";
    output = root.path() + "/out/";
    ASSERT_TRUE(QDir().mkpath(temp));
    ASSERT_TRUE(QDir().mkpath(output));
    // The environment is redirected before the setting is saved and the player created, so
    // whatever they keep under these variables stays inside root and out of the user's own
    // directories.
    tmpdir.emplace("TMPDIR", temp.toUtf8());
    dataHome.emplace("XDG_DATA_HOME", (root.path() + "/data").toUtf8());
    configHome.emplace("XDG_CONFIG_HOME", (root.path() + "/config").toUtf8());
    ASSERT_TRUE(SaveOutputDirectory(temp + "/", output));
    platform::SetDialogService(&dialogs);
    player.emplace();
    player->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&*player));
  }
  // The player goes first, while the dialog service is still installed. The service pointer is
  // then cleared before the dialogs member it refers to is destroyed.
  void TearDown() override {
    player.reset();
    platform::SetDialogService(nullptr);
  }

  // Presses Converter and runs steps inside the converter's modal run; the
  // converter is closed afterwards whatever the steps did.
  void InConverter(const std::function<void(CCompositeDlg&)>& steps) {
    bool ran = false;
    std::function<void()> whenOpen = [&] {
      CCompositeDlg* converter = player->Converter();
      if (!converter || !converter->isVisible()) {
        QTimer::singleShot(10, whenOpen);
        return;
      }
      ran = true;
      steps(*converter);
      if (converter->isVisible()) converter->done(QDialog::Rejected);
    };
    QTimer::singleShot(0, whenOpen);
    QTest::mouseClick(&player->BottomBar().ConverterButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return ran && !player->Converter(); }, 120000));
  }
  void Click(QWidget& widget) {
    QTest::mouseClick(&widget, Qt::LeftButton, {}, widget.rect().center());
    QCoreApplication::sendPostedEvents();
  }
  // Runs the converter's video job to its Finish prompt, noting every
  // progress and time-left text shown on the way. The job's progress is
  // held partway until the window has shown a progress and a time left
  // (the machine may convert the whole range in less than the window's
  // one-second tick).
  void RunToFinish(CCompositeDlg& converter, QSet<QString>& shown) {
    const std::size_t boxes = dialogs.messageBoxes.size();
    converter.Job().HoldProgress();
    Click(Button(converter, CCompositeDlg::kStartId));
    ASSERT_TRUE(converter.IsBusy());
    bool savedScreenshot = false;
    const bool finished = WaitUntil(
        [&] {
          const QString progress = ProgressText(converter).text();
          const QString timeLeft = TimeLeftText(converter).text();
          shown << progress << timeLeft;
          if (!savedScreenshot && progress != "Progress:0.00% ") {
            testing_support::SaveScreenshot(converter, "converter_video_job");
            savedScreenshot = true;
          }
          if (progress != "Progress:0.00% " && timeLeft != "Time Left:00:00:00")
            converter.Job().ReleaseProgress();
          return dialogs.messageBoxes.size() > boxes;
        },
        90000);
    converter.Job().ReleaseProgress();
    ASSERT_TRUE(finished);
  }

  // Members are destroyed in reverse order, so the temporary directory, declared first, outlasts
  // the environment settings, the dialogs and the player.
  QTemporaryDir root;
  std::optional<testing_support::ScopedEnv> tmpdir, dataHome, configHome;
  QString output;
  platform::ScriptedDialogs dialogs;
  std::optional<CVideoPlayerDlg> player;
};

TEST_F(ConverterFromPlayer, ConvertsTheTrimmedMiddleOfThePlayersVideo) {
  player->OpenAtStart(kLongVideo);
  ASSERT_TRUE(WaitUntil([&] { return player->Player().State() == Playing; }));
  InConverter([&](CCompositeDlg& converter) {
    // The player's file, shown in the preview; the player has stopped.
    EXPECT_EQ(converter.SourcePath(), kLongVideo);
    EXPECT_TRUE(converter.FromPlayer());
    EXPECT_NE(player->Player().State(), Playing);
    ASSERT_TRUE(WaitUntil([&] {
      return converter.Preview().LengthKnown() && converter.Preview().PlaybackState() == Paused;
    }));
    EXPECT_EQ(OutputNameBox(converter).text(), "dual_video_960x480_60s_Nivaro360_0.mp4");

    testing_support::DragRangeThumb(converter.Preview().RangeSlider(), true, 25);
    testing_support::DragRangeThumb(converter.Preview().RangeSlider(), false, 75);
    ASSERT_EQ(converter.Preview().RangeStart(), 25);
    ASSERT_EQ(converter.Preview().RangeEnd(), 75);
    EXPECT_EQ(converter.Preview().StartLabel().text(), "00:00:15");
    EXPECT_EQ(converter.Preview().EndLabel().text(), "00:00:45");

    QSet<QString> shown;
    RunToFinish(converter, shown);
    EXPECT_EQ(dialogs.messageBoxes.back().text, "Do you want to open the output directory?");
    EXPECT_EQ(dialogs.messageBoxes.back().title, "Finish");
    EXPECT_EQ(ProgressText(converter).text(), "Progress:100% ");
    EXPECT_EQ(TimeLeftText(converter).text(), "Time Left:00:00:00");
    EXPECT_FALSE(Button(converter, CCompositeDlg::kStartId).isEnabled());
    // The texts moved while the job ran.
    bool partway = false, timeLeft = false;
    for (const QString& text : shown) {
      partway |= text.startsWith("Progress:") && text != "Progress:0.00% " && text != "Progress:100% ";
      timeLeft |= text.startsWith("Time Left:") && text != "Time Left:00:00:00";
    }
    EXPECT_TRUE(partway);
    EXPECT_TRUE(timeLeft);
    testing_support::SaveScreenshot(converter, "converter_after_video_job");

    const QString first = output + "dual_video_960x480_60s_Nivaro360_0.mp4";
    ASSERT_TRUE(QFile::exists(first));
    // Half the source: a marker one percent off would be 0.6 s off.
    EXPECT_NEAR(DurationOf(first), 30.0, 0.2);
    EXPECT_NE(stitch::is_spherical_video(first.toUtf8().constData()), 0);
    EXPECT_NE(testing_support::command_output("ffprobe -v error -show_streams " +
                                              testing_support::quoted(first.toStdString()))
                  .find("equirectangular"),
              std::string::npos);

    // Another quality makes Start available again; the next output is _1.
    QualityBox(converter).setCurrentIndex(0);
    EXPECT_EQ(OutputNameBox(converter).text(), "dual_video_960x480_60s_Nivaro360_1.mp4");
    RunToFinish(converter, shown);
    EXPECT_TRUE(QFile::exists(output + "dual_video_960x480_60s_Nivaro360_1.mp4"));
    Click(Button(converter, CCompositeDlg::kCloseId));
    ASSERT_TRUE(WaitUntil([&] { return !converter.isVisible(); }));
  });
  EXPECT_EQ(QDir(output).entryList(QDir::Files).size(), 2);
}

// The turn tried in the player's Level box is the converter's Level.
TEST_F(ConverterFromPlayer, TakesTheTurnThePlayerShows) {
  const QString photo = kSim + "/dual_photo_1920x960_plain.jpg";
  player->OpenAtStart(photo);
  ASSERT_TRUE(WaitUntil([&] { return player->IsStill() && player->VideoSurface().isVisible(); }));
  LevelFields& fields = player->Level().Fields();
  const struct {
    QDoubleSpinBox& field;
    QString typed;
  } typing[] = {{fields.ForwardField(), "30"}, {fields.PitchField(), "-12"}, {fields.RollField(), "7"}};
  for (const auto& t : typing) {
    QTest::keyClick(&t.field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(&t.field, t.typed);
  }
  ASSERT_EQ(player->View().Turn(), (stitch::ViewAngles{30, -12, 7}));
  InConverter([&](CCompositeDlg& converter) {
    EXPECT_EQ(converter.SourcePath(), photo);
    const stitch::ViewAngles level = converter.Level();
    EXPECT_EQ(level, (stitch::ViewAngles{30, -12, 7}))
        << level.yaw << "," << level.pitch << "," << level.roll;
  });
}

// nivaro-player --converter FILE: the converter window alone, without a
// player as its owner, with the file as if chosen with Add.
TEST(ConverterOnItsOwn, OpensWithTheGivenFileAndConvertsIt) {
  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  const QString temp = root.path() + "/tmp";
  const QString output = root.path() + "/out/";
  ASSERT_TRUE(QDir().mkpath(temp) && QDir().mkpath(output));
  testing_support::ScopedEnv tmpdir("TMPDIR", temp.toUtf8());
  testing_support::ScopedEnv dataHome("XDG_DATA_HOME", (root.path() + "/data").toUtf8());
  testing_support::ScopedEnv configHome("XDG_CONFIG_HOME", (root.path() + "/config").toUtf8());
  ASSERT_TRUE(SaveOutputDirectory(temp + "/", output));
  platform::ScriptedDialogs dialogs;
  platform::SetDialogService(&dialogs);

  const QString photo = kSim + "/converter_dual_0.jpg";
  CVideoPlayerApp app(photo, true);
  bool seen = false;
  std::function<void()> whenOpen = [&] {
    auto* converter = qobject_cast<CCompositeDlg*>(QApplication::activeModalWidget());
    if (converter == nullptr || !converter->isVisible()) {
      QTimer::singleShot(10, whenOpen);
      return;
    }
    seen = true;
    EXPECT_EQ(converter->parentWidget(), nullptr);
    EXPECT_EQ(converter->SourcePath(), photo);
    EXPECT_EQ(OutputNameBox(*converter).text(), "converter_dual_0_Nivaro360_0.jpg");
    EXPECT_EQ(converter->OutputDirectory(), output);
    // The preview draws the photo as it would after Add.
    EXPECT_TRUE(WaitUntil([&] {
      return converter->Preview().Player().Renderer() &&
             converter->Preview().Player().Renderer()->Statistics().framesDrawn > 3;
    }));
    testing_support::SaveScreenshot(*converter, "converter_on_its_own");
    const auto click = [](QWidget& widget) {
      QTest::mouseClick(&widget, Qt::LeftButton, {}, widget.rect().center());
    };
    click(Button(*converter, CCompositeDlg::kStartId));
    EXPECT_TRUE(WaitUntil([&] { return QFile::exists(output + "converter_dual_0_Nivaro360_0.jpg"); }));
    click(Button(*converter, CCompositeDlg::kCloseId));
  };
  QTimer::singleShot(0, whenOpen);
  app.InitInstance();
  EXPECT_TRUE(seen);
  EXPECT_EQ(QDir(output).entryList(QDir::Files), QStringList{"converter_dual_0_Nivaro360_0.jpg"});
  platform::SetDialogService(nullptr);
}

}  // namespace
