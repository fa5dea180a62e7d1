// The player window when its file goes wrong under it: cut or removed while
// it plays, or a calibration key of the wrong length. The player comes to
// an end or says why, and plays the next file as before.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "app/video_player_dlg.h"
#include "platform/dialog_service.h"
#include "stitch/calibration_key.h"
#include "support/scoped_env.h"
#include "support/stderr_capture.h"
#include "support/wait.h"

namespace {

using testing_support::WaitUntil;

const QString kSim = NIVARO_SIM_MEDIA_DIR;
const QString kShortVideo = kSim + "/dual_video_960x480_6s.mp4";
const char* const kNotQualified = "This file is not captured by a qualified camera!";

class PlayerWindowFaults : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(root.isValid());
    platform::SetDialogService(&dialogs);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  }
  void TearDown() override { platform::SetDialogService(nullptr); }

  QString Copy(const QString& from, const QString& name) {
    const QString copy = root.path() + "/" + name;
    QFile::remove(copy);
    EXPECT_TRUE(QFile::copy(from, copy));
    return copy;
  }
  void Click(QWidget* widget) {
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    QCoreApplication::sendPostedEvents();
  }
  // The window plays a file of its own choosing once more, to the end.
  void PlaysAnotherFile() {
    dialogs.messageBoxes.clear();
    window.OpenAtStart(kShortVideo);
    ASSERT_TRUE(WaitUntil([&] { return window.Player().State() == Playing; }));
    ASSERT_TRUE(WaitUntil([&] { return window.Player().GetTime() > 500; }));
    EXPECT_TRUE(window.VideoSurface().isVisible());
    EXPECT_TRUE(dialogs.messageBoxes.empty());
    Click(&window.BottomBar().StopButton());
    EXPECT_EQ(window.Player().State(), Stopped);
  }

  QTemporaryDir root;
  platform::ScriptedDialogs dialogs;
  CVideoPlayerDlg window;
};

// Cut while it plays: the engine meets the end of what is left and the
// window stops as at any end. Removed while it plays: the open file plays
// to its end; Play then names why it cannot be opened again.
TEST_F(PlayerWindowFaults, AVideoCutOrRemovedWhileItPlaysEndsAndThePlayerGoesOn) {
  const struct {
    const char* fate;
    const char* video;
    bool (*apply)(const QString& path);
    bool gone;
  } cases[] = {
      {"cut to a tenth", "dual_video_960x480_60s.mp4",
       [](const QString& path) { return QFile::resize(path, QFile(path).size() / 10); }, false},
      {"cut to nothing", "dual_video_960x480_60s.mp4",
       [](const QString& path) { return QFile::resize(path, 0); }, false},
      {"removed", "dual_video_960x480_6s.mp4",
       [](const QString& path) { return QFile::remove(path); }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fate);
    const QString video = Copy(kSim + "/" + c.video, c.video);
    dialogs.messageBoxes.clear();
    window.OpenAtStart(video);
    ASSERT_TRUE(WaitUntil([&] { return window.Player().State() == Playing; }));
    ASSERT_TRUE(WaitUntil([&] { return window.Player().GetTime() > 300; }));
    ASSERT_TRUE(c.apply(video));
    // The 60 s video would take 60 s to end if the cut went unnoticed.
    ASSERT_TRUE(WaitUntil([&] { return window.Player().State() == Stopped; }, 20000));
    EXPECT_FALSE(window.VideoSurface().isVisible());
    EXPECT_TRUE(dialogs.messageBoxes.empty());
    if (c.gone) {
      Click(&window.BottomBar().PlayButton());
      EXPECT_EQ(dialogs.messageBoxes.size(), 1u);
      if (!dialogs.messageBoxes.empty()) {
        EXPECT_EQ(dialogs.messageBoxes[0].text,
                  "Cannot open \"" + video + "\": No such file or directory.");
      }
      EXPECT_NE(window.Player().State(), Playing);
    }
    PlaysAnotherFile();
  }
}

// A key of any other length than 16 reads no calibration, saying on
// standard error what is wrong with the setting: a single-lens photo is
// refused as a file of no camera, a dual-lens video (2:1) plays as any 2:1
// file does, on the plain sphere, unstitched.
TEST_F(PlayerWindowFaults, ACalibrationKeyOfTheWrongLengthReadsNoCalibration) {
  const struct {
    const char* key;
    bool wrong;
  } keys[] = {{"2718281828", true},
              {"27182818284590452353602874", true},
              {"", true},
              {stitch::kDefaultCalibrationKey, false}};
  const struct {
    QString file;
    int cameraType;
  } files[] = {{kSim + "/single_photo_1440x1080.jpg", 1}, {kShortVideo, 2}};
  for (const auto& k : keys) {
    for (const auto& f : files) {
      SCOPED_TRACE(std::string("key \"") + k.key + "\", " + f.file.toStdString());
      testing_support::ScopedEnv key(stitch::kCalibrationKeyVariable, k.key);
      dialogs.messageBoxes.clear();
      testing_support::StderrCapture capture;
      window.OpenAtStart(f.file);
      const bool opened = WaitUntil(
          [&] { return window.VideoSurface().isVisible() || !dialogs.messageBoxes.empty(); });
      const std::string complaints = capture.Take();
      ASSERT_TRUE(opened);
      const bool refused = k.wrong && f.cameraType == 1;
      if (refused) {
        ASSERT_EQ(dialogs.messageBoxes.size(), 1u);
        EXPECT_EQ(dialogs.messageBoxes[0].text, kNotQualified);
        EXPECT_FALSE(window.VideoSurface().isVisible());
      } else {
        EXPECT_TRUE(dialogs.messageBoxes.empty());
        EXPECT_EQ(window.Player().CameraType(), k.wrong ? -1 : f.cameraType)
            << "-1: the block did not decrypt";
      }
      EXPECT_EQ(complaints.find("NIVARO_CALIBRATION_KEY must be exactly 16") != std::string::npos,
                k.wrong)
          << complaints;
      Click(&window.BottomBar().StopButton());
    }
  }
  PlaysAnotherFile();
}

}  // namespace
