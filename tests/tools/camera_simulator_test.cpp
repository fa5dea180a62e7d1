// nivaro-camera-sim as its users run it: usage errors, refusals that leave
// no file behind, scenes from image and video files, repeatable output.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>

#include "support/file_bytes.h"
#include "support/shell.h"

namespace {

namespace fs = std::filesystem;
using testing_support::quoted;
using testing_support::read_text;

struct ProgramRun {
  int status;
  std::string output;  // standard output and standard error
};

ProgramRun run(const std::string& arguments, const std::string& environment = "",
        const std::string& input_file = "") {
  std::string command = environment + " " + quoted(NIVARO_CAMERA_SIM) + " " + arguments;
  if (!input_file.empty()) command += " < " + quoted(input_file);
  command += " 2>&1";
  ProgramRun result{-1, ""};
  result.output = testing_support::command_output(command, &result.status);
  return result;
}

class CameraSimulator : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("nivaro-camera-sim-test-" + std::to_string(getpid()));
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  std::string path(const std::string& name) const { return (folder_ / name).string(); }
  bool folder_is_empty() const { return fs::is_empty(folder_); }

  fs::path folder_;
};

TEST_F(CameraSimulator, HelpDescribesTheCommandLine) {
  const ProgramRun help = run("--help");
  EXPECT_EQ(help.status, 0);
  for (const char* option :
       {"--kind", "--media", "--output", "--size", "--duration", "--fps", "--scene", "--centre",
        "--radius", "--fov", "--curve", "--lens1", "--lens2", "--scale-base", "--seam",
        "--seam-file", "--probe", "--pose", "NIVARO_CALIBRATION_KEY"})
    EXPECT_NE(help.output.find(option), std::string::npos) << option;
}

TEST_F(CameraSimulator, RefusesBadCommandLinesWithUsageStatus) {
  const std::string out = " --output " + quoted(path("x.jpg"));
  const char* cases[] = {
      "--media photo",                                  // no kind
      "--kind dual",                                    // neither probe nor media
      "--kind triple --media photo",                    // unknown kind
      "--kind dual --media photo --size 1000x600",      // dual-lens frames are 2:1
      "--kind single --media video --size 641x480",     // odd video width
      "--kind single --media photo --size 0x480",       // empty frame
      "--kind dual --media photo --size 16000x8000",    // beyond 32 megapixels
      "--kind dual --media photo --curve 3",            // no such lens curve
      "--kind dual --media photo --seam 1",             // one entry is no seam
      "--kind dual --media photo --seam 51",            // more than the record holds
      "--kind dual --media photo --lens1 1,2",          // three values needed
      "--kind dual --media photo --omit-record 4",      // not a record the camera writes
      "--kind dual --media photo --frobnicate 1",       // unknown option
      "--kind dual --media video --qp 52",              // beyond H.264's quantisers
      "--kind dual --media photo --quality"};           // value missing
  for (const char* arguments : cases) {
    const ProgramRun result = run(std::string(arguments) + out);
    EXPECT_EQ(result.status, 2) << arguments << "\n" << result.output;
    EXPECT_NE(result.output.find("Try --help"), std::string::npos) << arguments;
  }
  EXPECT_TRUE(folder_is_empty());
}

// A pose is three finite numbers; anything else is refused by name.
TEST_F(CameraSimulator, RefusesMalformedPoses) {
  const std::string out = " --output " + quoted(path("x.jpg"));
  for (const char* pose : {"1,2", "1,2,3,4", "1,,3", "1,2,3,", ",1,2", "a,b,c", "1,2,nan",
                           "inf,0,0", "1;2;3", "1e999,0,0", ""}) {
    const ProgramRun result =
        run("--kind dual --media photo --size 320x160 --pose " + quoted(pose) + out);
    EXPECT_EQ(result.status, 2) << pose << "\n" << result.output;
    EXPECT_NE(result.output.find("bad value for --pose"), std::string::npos)
        << pose << "\n" << result.output;
  }
  EXPECT_TRUE(folder_is_empty());
  // Any finite angles, beyond a turn and negative, are taken.
  const ProgramRun wide = run("--kind dual --media photo --size 320x160 --pose 400,-95,+7.5e1" + out);
  EXPECT_EQ(wide.status, 0) << wide.output;
}

// Without angles and at 0,0,0 the camera is the level one, to the byte, for
// every output: photos and videos of both kinds, the scene truth and the
// coverage mask; a pose changes the camera's pictures and mask but never the
// truth, which stays the upright scene.
TEST_F(CameraSimulator, LevelPoseChangesNothingAndAPoseOnlyTheCamera) {
  struct Output {
    const char* name;
    const char* arguments;
  };
  const Output outputs[] = {
      {"dual.jpg", "--kind dual --media photo --size 640x320 --seam 6"},
      {"single.jpg", "--kind single --media photo --size 640x480 --orientation 90"},
      {"dual.mp4", "--kind dual --media video --size 320x160 --duration 0.2 --fps 10 --qp 20"},
      {"single.mp4", "--kind single --media video --size 320x240 --duration 0.2 --fps 10 --qp 20"},
      {"truth.ppm", "--kind dual --fov 170 --media panorama --size 360x180 --coverage MASK"},
      {"truth_single.ppm", "--kind single --media panorama --size 360x180 --coverage MASK"}};
  for (const Output& output : outputs) {
    SCOPED_TRACE(output.name);
    std::string arguments = output.arguments;
    const auto made = [&](const std::string& prefix, const std::string& pose) {
      std::string line = arguments;
      const std::size_t mask = line.find("MASK");
      if (mask != std::string::npos)
        line.replace(mask, 4, quoted(path(prefix + output.name + ".pgm")));
      const ProgramRun result = run(line + pose + " --output " + quoted(path(prefix + output.name)));
      EXPECT_EQ(result.status, 0) << result.output;
      return read_text(path(prefix + output.name));
    };
    const std::string level = made("level_", "");
    EXPECT_EQ(made("zero_", " --pose 0,0,0"), level);
    EXPECT_EQ(made("negative_zero_", " --pose -0,-0,-0"), level);
    const std::string posed = made("posed_", " --pose 30,-12,7");
    const bool panorama = arguments.find("panorama") != std::string::npos;
    EXPECT_EQ(posed == level, panorama);
    if (panorama) {
      const std::string level_mask = read_text(path(std::string("level_") + output.name + ".pgm"));
      EXPECT_EQ(read_text(path(std::string("zero_") + output.name + ".pgm")), level_mask);
      EXPECT_NE(read_text(path(std::string("posed_") + output.name + ".pgm")), level_mask);
    }
  }
}

TEST_F(CameraSimulator, RefusesAKeyOfTheWrongLengthWithoutShowingIt) {
  const ProgramRun result = run("--kind dual --media photo --size 480x240 --output " +
                             quoted(path("dual.jpg")),
                         "NIVARO_CALIBRATION_KEY=secret-but-too-long-key");
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.output.find("NIVARO_CALIBRATION_KEY"), std::string::npos) << result.output;
  EXPECT_EQ(result.output.find("secret"), std::string::npos) << result.output;
  EXPECT_TRUE(folder_is_empty());
}

TEST_F(CameraSimulator, LeavesNothingBehindWhenItFails) {
  const ProgramRun no_folder = run("--kind single --media photo --size 320x240 --output " +
                            quoted(path("missing/single.jpg")));
  EXPECT_EQ(no_folder.status, 1);
  const ProgramRun no_scene = run("--kind dual --media video --size 320x160 --duration 0.1 --scene " +
                           quoted(path("no-such-scene.png")) + " --output " +
                           quoted(path("dual.mp4")));
  EXPECT_EQ(no_scene.status, 1) << no_scene.output;
  EXPECT_TRUE(folder_is_empty());
}

TEST_F(CameraSimulator, ProbeRefusesMalformedDirections) {
  std::ofstream(path("directions.txt")) << "1 0.5 0.25\n3 0.5 0.25\n";
  const ProgramRun result = run("--kind dual --probe --size 960x480", "", path("directions.txt"));
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.output.find("probe line 2"), std::string::npos) << result.output;
  std::ofstream(path("good.txt")) << "1 0 0\n2 0 0\n";
  const ProgramRun axes = run("--kind dual --probe --size 960x480 --lens1 480,480,470", "",
                       path("good.txt"));
  ASSERT_EQ(axes.status, 0) << axes.output;
  // The axes land on the lens centres (lens 2 in the right half).
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  int r = 0, g = 0, b = 0;
  ASSERT_EQ(std::sscanf(axes.output.c_str(), "%lf %lf %d %d %d %lf %lf", &x1, &y1, &r, &g, &b,
                        &x2, &y2),
            7);
  EXPECT_DOUBLE_EQ(x1, 240.0);
  EXPECT_DOUBLE_EQ(y1, 240.0);
  EXPECT_DOUBLE_EQ(x2, 480.0 + 240.0);  // half width + trunc(481.3 / 2)
  EXPECT_DOUBLE_EQ(y2, 239.0);          // trunc(479.4 / 2)
}

TEST_F(CameraSimulator, MakesTheSamePhotoEveryTime) {
  const std::string arguments = "--kind dual --media photo --size 640x320 --seam 6 --output ";
  ASSERT_EQ(run(arguments + quoted(path("a.jpg"))).status, 0);
  ASSERT_EQ(run(arguments + quoted(path("b.jpg"))).status, 0);
  EXPECT_EQ(read_text(path("a.jpg")), read_text(path("b.jpg")));
  EXPECT_GT(fs::file_size(path("a.jpg")), 10000u);
}

// Scenes from the test media: an equirectangular image and video, scaled to
// the scene size, make files of the requested frame size.
TEST_F(CameraSimulator, RendersScenesFromImageAndVideoFiles) {
  const std::string media = NIVARO_TEST_MEDIA_DIR;
  const ProgramRun photo = run("--kind single --media photo --size 640x480 --scene " +
                        quoted(media + "/pano_800x400.jpg") + " --scene-size 800x400 --output " +
                        quoted(path("single.jpg")));
  ASSERT_EQ(photo.status, 0) << photo.output;
  const ProgramRun video = run("--kind dual --media video --size 640x320 --duration 0.5 --fps 10 "
                        "--scene " + quoted(media + "/pano_640x320.mp4") +
                        " --scene-size 640x320 --output " + quoted(path("dual.mp4")));
  ASSERT_EQ(video.status, 0) << video.output;
  FILE* probe = popen(("ffprobe -v error -count_frames -show_entries stream=width,height,"
                       "nb_read_frames -of csv=p=0 " + quoted(path("dual.mp4")) + " " +
                       " 2>&1").c_str(), "r");
  ASSERT_NE(probe, nullptr);
  char line[128] = {};
  ASSERT_NE(std::fgets(line, sizeof line, probe), nullptr);
  pclose(probe);
  EXPECT_EQ(std::string(line), "640,320,5\n");
  // Frames of a video scene differ from one another: the scene plays.
  std::string first, last;
  for (const auto& [index, target] : {std::pair{0, &first}, std::pair{4, &last}}) {
    *target = testing_support::command_output(
        "ffmpeg -nostdin -v error -i " + quoted(path("dual.mp4")) + " -vf " +
        quoted("select=eq(n\\," + std::to_string(index) + ")") +
        " -frames:v 1 -f rawvideo -pix_fmt gray -");
  }
  ASSERT_EQ(first.size(), 640u * 320u);
  EXPECT_NE(first, last);
}

// A still scene at a fixed quantiser decodes to the same picture in every
// frame; at a rate factor the predicted frames refine it from frame to frame
// (what makes the fixed quantiser worth having).
TEST_F(CameraSimulator, StillSceneAtAFixedQuantiserDecodesTheSameEveryFrame) {
  struct Case {
    const char* coding;
    bool identical;
  };
  for (const Case& c : {Case{"--qp 20", true}, Case{"--crf 20", false}}) {
    SCOPED_TRACE(c.coding);
    const std::string video = path("still.mp4");
    const ProgramRun made = run("--kind dual --media video --size 640x320 --scene texture "
                                "--duration 0.5 --fps 12 " + std::string(c.coding) +
                                " --output " + quoted(video));
    ASSERT_EQ(made.status, 0) << made.output;
    const std::string sums = testing_support::command_output(
        "ffmpeg -nostdin -v error -i " + quoted(video) +
        " -f framemd5 - | grep -v '^#' | awk '{print $NF}'");
    std::istringstream lines(sums);
    std::set<std::string> distinct;
    int frames = 0;
    for (std::string line; std::getline(lines, line); ++frames) distinct.insert(line);
    EXPECT_EQ(frames, 6);
    EXPECT_EQ(distinct.size() == 1, c.identical) << distinct.size() << " distinct pictures";
  }
}

}  // namespace
