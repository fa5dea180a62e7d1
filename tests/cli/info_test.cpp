// nivaro-convert --info on camera files made by the simulator.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/shell.h"

namespace {

// Runs the converter binary through a shell and compares its exit status and standard output with
// the exact text expected. Convert builds each command line and returns both results together, and
// Sim gives the path of a simulator file. The test of spherical declarations first converts two
// files into a folder of its own, then queries those outputs, so its earlier steps are asserted
// before any case runs.
struct CommandResult {
  int status;
  std::string out;
};

CommandResult Convert(const std::string& arguments) {
  // A status that is never filled in stays -1, which fails the checks against 0 and 2.
  CommandResult run{-1, {}};
  // The shell parses the arguments as they stand, so callers quote their paths. Standard error is
  // dropped and cannot disturb the comparison of the output.
  run.out = testing_support::command_output(
      std::string(NIVARO_CONVERT) + " " + arguments + " 2>/dev/null", &run.status);
  return run;
}

std::string Sim(const char* name) { return std::string(NIVARO_SIM_MEDIA_DIR) + "/" + name; }

TEST(ConvertInfo, ReportsTypeSizeAndSphericalForEachFileOnItsOwnLine) {
  struct Case {
    const char* file;
    int type, width, height;
  };
  // The photo with the other key gets type -1 yet still reports its real 960 by 480 size.
  const Case cases[] = {
      {"dual_photo_1920x960_plain.jpg", 2, 1920, 960},
      {"dual_video_1920x960_seam.mp4", 2, 1920, 960},
      {"single_photo_1440x1080.jpg", 1, 1440, 1080},
      {"single_video_1920x1080.mp4", 1, 1920, 1080},
      {"dual_photo_other_key.jpg", -1, 960, 480},  // enciphered with another key
  };
  std::string arguments = "--info";
  std::string expected;
  // Arguments and expected lines grow together, so the output must keep the order of the
  // arguments.
  for (const Case& c : cases) {
    arguments += " '" + Sim(c.file) + "'";
    expected += "{\"path\": \"" + Sim(c.file) + "\", \"camera_type\": " + std::to_string(c.type) +
                ", \"width\": " + std::to_string(c.width) +
                ", \"height\": " + std::to_string(c.height) +
                ", \"spherical\": false, \"projection\": null, \"metadata\": []}\n";
  }
  CommandResult run = Convert(arguments);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, expected);
}

TEST(ConvertInfo, AMissingFileIsReportedNotFatal) {
  // Type 1000 with a zero size marks the missing file, unlike the -1 above, and the exit status
  // stays 0.
  CommandResult run = Convert("--info /no/such/file.mp4");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out,
            "{\"path\": \"/no/such/file.mp4\", \"camera_type\": 1000, \"width\": 0, "
            "\"height\": 0, \"spherical\": false, \"projection\": null, \"metadata\": []}\n");
}

// Panoramas as other programs leave them: the converter's own MP4 and JPEG,
// and its MP4 remuxed by FFmpeg, which keeps only the version-2 boxes.
// "spherical" stays the version-1 answer; "projection" and "metadata" read
// every kind of declaration.
TEST(ConvertInfo, ReportsEveryKindOfSphericalDeclaration) {
  namespace fs = std::filesystem;
  using testing_support::quoted;
  // The process id keeps test runs going on at the same time out of each other's folders.
  const fs::path folder = fs::path(testing::TempDir()) / ("info-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const std::string video = (folder / "dual_video_960x480_6s_Nivaro360_0.mp4").string();
  const std::string photo = (folder / "converter_dual_0_Nivaro360_0.jpg").string();
  const std::string remuxed = (folder / "remuxed.mp4").string();
  const CommandResult converted =
      Convert("--no-progress --output-dir " + quoted(folder.string() + "/") + " " +
              quoted(Sim("dual_video_960x480_6s.mp4")) + " " + quoted(Sim("converter_dual_0.jpg")));
  ASSERT_EQ(converted.status, 0);
  ASSERT_EQ(converted.out, video + "\n" + photo + "\n");
  int status = -1;
  // FFmpeg writes the spherical boxes to MP4 only with -strict unofficial. The && lets a failure
  // of either program reach status.
  const std::string remux = testing_support::command_output(
      "ffmpeg -v error -y -i " + quoted(video) + " -c copy -strict unofficial " + quoted(remuxed) +
          " 2>&1 && ffprobe -v error -show_streams " + quoted(remuxed) + " 2>&1",
      &status);
  ASSERT_EQ(status, 0) << remux;
  // Without this check, a remux that lost its projection would look like a fault of --info.
  ASSERT_NE(remux.find("projection=equirectangular"), std::string::npos) << remux;

  const struct {
    std::string path;
    const char* fields;
  } cases[] = {
      {video,
       "\"spherical\": true, \"projection\": \"equirectangular\", \"metadata\": [\"v1\", \"v2\"]"},
      {remuxed,
       "\"spherical\": false, \"projection\": \"equirectangular\", \"metadata\": [\"v2\"]"},
      {photo,
       "\"spherical\": false, \"projection\": \"equirectangular\", \"metadata\": [\"gpano\"]"},
      {Sim("converter_dual_0.jpg"), "\"spherical\": false, \"projection\": null, \"metadata\": []"},
  };
  for (const auto& c : cases) {
    const CommandResult info = Convert("--info " + quoted(c.path));
    EXPECT_EQ(info.status, 0);
    const std::string line = info.out.substr(0, info.out.find('\n'));
    // Comparing from "spherical" to the line's end leaves out path, type and size. If the key is
    // absent, substr throws and the test fails.
    EXPECT_EQ(line.substr(line.find("\"spherical\"")), std::string(c.fields) + "}") << line;
  }
  fs::remove_all(folder);
}

TEST(ConvertInfo, UsageErrorsExitWithTwo) {
  EXPECT_EQ(Convert("").status, 2);
  EXPECT_EQ(Convert("--info").status, 2);
  EXPECT_EQ(Convert("--bogus x").status, 2);
  EXPECT_EQ(Convert("--help").status, 0);
}

}  // namespace
