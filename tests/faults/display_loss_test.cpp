// nivaro-player when its X server goes away: while it plays a video, and
// while its converter window converts one. It ends by itself within a few
// seconds with status 1 (no signal, no hang), says why, and a conversion's
// partial output and name lock are gone. The program runs on an X server of
// its own (lose_display.sh), which the test ends.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QTemporaryDir>
#include <string>

#include "converter/output_directory_setting.h"
#include "support/shell.h"

namespace {

using testing_support::quoted;

const std::string kSim = NIVARO_SIM_MEDIA_DIR;

struct Ending {
  std::string report;  // what the script printed
  std::string errors;  // the player's standard error
  QStringList left;    // what is left in the output folder
};

Ending LoseTheDisplay(const char* mode, const std::string& video, const char* when) {
  QTemporaryDir root;
  const QString temp = root.path() + "/tmp/";
  const QString output = root.path() + "/out/";
  QDir().mkpath(temp);
  QDir().mkpath(output);
  EXPECT_TRUE(SaveOutputDirectory(temp, output));
  const std::string folder = root.path().toStdString();
  const std::string command =
      "TMPDIR=" + quoted(temp.toStdString()) + " XDG_CONFIG_HOME=" + quoted(folder + "/config") +
      " XDG_DATA_HOME=" + quoted(folder + "/data") + " XDG_RUNTIME_DIR=" + quoted(folder) +
      " ALSA_CONFIG_PATH=" + quoted(NIVARO_TEST_ALSA_CONFIG) + " " + quoted(NIVARO_LOSE_DISPLAY) +
      " " + quoted(NIVARO_PLAYER) + " " + mode + " " + quoted(video) + " " + quoted(folder) + " " +
      when;
  Ending ending;
  ending.report = testing_support::command_output(command);
  ending.errors = testing_support::command_output("cat " + quoted(folder + "/player.err"));
  ending.left = QDir(output).entryList(QDir::Files | QDir::Hidden);
  return ending;
}

struct Case {
  const char* video;
  // Playing: seconds after the engine opened it. Converting: the bytes the
  // partial output holds when the server goes.
  const char* when;
};

void ExpectACleanEnd(const char* mode, const Case& c) {
  SCOPED_TRACE(std::string(mode) + " " + c.video + ", the server gone at " + c.when);
  const Ending ending = LoseTheDisplay(mode, kSim + "/" + c.video, c.when);
  EXPECT_NE(ending.report.find("status 1\n"), std::string::npos) << ending.report << ending.errors;
  EXPECT_NE(ending.errors.find("nivaro-player: the display is gone ("), std::string::npos)
      << ending.errors;
  EXPECT_EQ(ending.left.join(' ').toStdString(), "") << "a conversion's output, partial or locked";
}

TEST(DisplayLoss, WhileItPlaysThePlayerEndsCleanly) {
  for (const Case& c : {Case{"dual_video_960x480_60s.mp4", "0"},
                        Case{"dual_video_960x480_60s.mp4", "1"},
                        Case{"dual_video_960x480_60s.mp4", "2.5"},
                        Case{"single_video_1920x1080.mp4", "1.5"}})
    ExpectACleanEnd("play", c);
}

TEST(DisplayLoss, WhileTheConverterWindowConvertsItEndsCleanlyAndRemovesThePartialOutput) {
  // As soon as the first bytes are written, and with a tenth of the
  // panorama (about 5.5 MB in all) in the file.
  for (const Case& c : {Case{"dual_video_960x480_60s.mp4", "1"},
                        Case{"dual_video_960x480_60s.mp4", "524288"}})
    ExpectACleanEnd("convert", c);
}

}  // namespace
