// nivaro-convert --info on camera files made by the simulator.
#include <gtest/gtest.h>

#include <string>

#include "support/shell.h"

namespace {

struct CommandResult {
  int status;
  std::string out;
};

// Standard error is discarded, so these tests judge only the exit status and the printed lines. A
// status of -1 means that none was reported.
CommandResult Convert(const std::string& arguments) {
  CommandResult run{-1, {}};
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
  // The type is 2 for the dual-lens files and 1 for the single-lens ones. The last file gets -1
  // because its type cannot be read, yet its size is still reported.
  const Case cases[] = {
      {"dual_photo_1920x960_plain.jpg", 2, 1920, 960},
      {"dual_video_1920x960_seam.mp4", 2, 1920, 960},
      {"single_photo_1440x1080.jpg", 1, 1440, 1080},
      {"single_video_1920x1080.mp4", 1, 1920, 1080},
      {"dual_photo_other_key.jpg", -1, 960, 480},  // enciphered with another key
  };
  std::string arguments = "--info";
  std::string expected;
  for (const Case& c : cases) {
    // Arguments and expected lines grow in the same loop, so the output must follow the order of
    // the files, with one object and one line end for each.
    arguments += " '" + Sim(c.file) + "'";
    expected += "{\"path\": \"" + Sim(c.file) + "\", \"camera_type\": " + std::to_string(c.type) +
                ", \"width\": " + std::to_string(c.width) + ", \"height\": " +
                std::to_string(c.height) + ", \"spherical\": false}\n";
  }
  CommandResult run = Convert(arguments);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, expected);
}

// Type 1000 and a size of 0 by 0 stand for a file that cannot be opened; the exit status stays 0.
TEST(ConvertInfo, AMissingFileIsReportedNotFatal) {
  CommandResult run = Convert("--info /no/such/file.mp4");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out,
            "{\"path\": \"/no/such/file.mp4\", \"camera_type\": 1000, \"width\": 0, "
            "\"height\": 0, \"spherical\": false}\n");
}

TEST(ConvertInfo, UsageErrorsExitWithTwo) {
  // No arguments, --info without a file and an unknown option are usage errors; asking for help is
  // not.
  EXPECT_EQ(Convert("").status, 2);
  EXPECT_EQ(Convert("--info").status, 2);
  EXPECT_EQ(Convert("--bogus x").status, 2);
  EXPECT_EQ(Convert("--help").status, 0);
}

}  // namespace
