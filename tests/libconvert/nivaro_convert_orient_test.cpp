// nivaro-convert --orient with libconvert.so, as a user runs them: a
// dual-lens camera held turned (30 degrees right, 12 down, rolled 7) comes
// out as the upright scene it filmed; a turn one degree off, of a wrong sign
// or in the wrong order does not. The same and single-axis poses held each
// of the four ways, with the matching --rotation. A photo of the camera
// through the same command, its Exif and photo-sphere XMP as without a
// turn. What the library makes of -orient without -d, and of a malformed
// one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "convert_test_support.h"
#include "libconvert/convert_api.h"
#include "stitch/view_rotation.h"

namespace {

using namespace convert_test;

constexpr double kDegrees = 180.0 / M_PI;

// How the simulated camera was held.
constexpr stitch::ViewAngles kPose{30, -12, 7};

// The bars of the upright conversions against the scene, which lie between
// the right turn and the nearest wrong one. Measured: the video (640 x 320)
// turned right 37.6 dB (37.1-39.0 dB for every pose and orientation held
// each way, 14.4-23.0 dB left unturned); a degree off in yaw, pitch or roll
// 30.2, 29.5, 28.7 dB; one sign wrong 15.1-21.5 dB; yaw first and roll last
// 26.3 dB. The photo (1440 x 720) turned right 46.6 dB; a
// degree off 28.1-29.3 dB, one sign wrong 15.1-21.4 dB, the other order
// 25.7 dB.
constexpr double kVideoSceneBar = 36.0;
constexpr double kPhotoSceneBar = 44.0;

struct CommandRun {
  int status = -1;
  std::string out;
  std::string err;
};

CommandRun nivaro_convert(const std::vector<std::string>& arguments, const OutputFolder& folder) {
  std::string command = quoted(NIVARO_CONVERT);
  for (const std::string& argument : arguments) command += " " + quoted(argument);
  const std::string err_file = folder.file("stderr.txt");
  CommandRun run;
  run.out = command_output(command + " 2>" + quoted(err_file), &run.status);
  const Bytes err = read_bytes(err_file);
  run.err.assign(err.begin(), err.end());
  if (!run.out.empty() && run.out.back() == '\n') run.out.pop_back();
  return run;
}

// The panorama of source (NAME.mp4 or NAME.jpg) converted at high quality
// held at rotation and turned by orient; its path, empty when it failed.
std::string convert_turned(const std::string& source, int rotation,
                           const stitch::ViewAngles& orient, const OutputFolder& folder) {
  // A video's first 60 % (18 frames) is enough for a still scene; a photo
  // is converted whole.
  std::vector<std::string> arguments = {"--quality", "high", "--no-progress", "--output-dir",
                                        folder.path() + "/", "--rotation",
                                        std::to_string(rotation), "--end", "60"};
  if (stitch::turns(orient))
    arguments.insert(arguments.end(), {"--orient", stitch::view_angles_text(orient)});
  arguments.push_back(source);
  const CommandRun run = nivaro_convert(arguments, folder);
  EXPECT_EQ(run.status, 0) << run.err;
  return run.status == 0 ? run.out : std::string();
}

// The angles of the view v: where its forward looks, then its roll about
// that direction.
stitch::ViewAngles angles_of(const stitch::Rotation& v) {
  const stitch::Direction forward = v * stitch::Direction{1, 0, 0};
  const double yaw = std::atan2(forward.right, forward.forward) * kDegrees;
  const double pitch = std::asin(std::clamp(forward.up, -1.0, 1.0)) * kDegrees;
  const stitch::Rotation roll = transposed(stitch::view_rotation({yaw, pitch, 0})) * v;
  const stitch::Direction right = roll * stitch::Direction{0, 1, 0};
  // A view rolled clockwise has its right side raised: what was right of
  // its centre shows lower in its picture.
  return {yaw, pitch, std::atan2(right.up, right.right) * kDegrees};
}

// The same three turns in the other order: roll last.
stitch::ViewAngles yaw_first(const stitch::ViewAngles& angles) {
  const stitch::Rotation v = stitch::view_rotation({0, 0, angles.roll}) *
                             stitch::view_rotation({0, angles.pitch, 0}) *
                             stitch::view_rotation({angles.yaw, 0, 0});
  const stitch::ViewAngles found = angles_of(v);
  const stitch::Rotation back = stitch::view_rotation(found);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(back.m[i][j], v.m[i][j], 1e-12) << i << "," << j;
  return found;
}

struct Turn {
  const char* what;
  stitch::ViewAngles orient;
};

// The right turn and the wrong ones it must be told from.
std::vector<Turn> turns_to_tell_apart() {
  return {{"right", kPose},
          {"yaw a degree off", {31, -12, 7}},
          {"pitch a degree off", {30, -13, 7}},
          {"roll a degree off", {30, -12, 8}},
          {"yaw of the wrong sign", {-30, -12, 7}},
          {"pitch of the wrong sign", {30, 12, 7}},
          {"roll of the wrong sign", {30, -12, -7}},
          {"yaw first, roll last", yaw_first(kPose)}};
}

struct Measured {
  double decibels;
  double one_column_off;
  long pixels;
};

Measured video_against_scene(const std::string& name, int rotation,
                             const stitch::ViewAngles& orient, const OutputFolder& folder) {
  const std::string output = convert_turned(media(name + ".mp4"), rotation, orient, folder);
  if (output.empty()) return {0, 0, 0};
  const Netpbm truth = read_netpbm(media(name + "_truth.ppm"));
  const Netpbm mask = read_netpbm(media(name + "_mask.pgm"));
  const Yuv420Frame frame = decode_frame(output, truth.width, truth.height, 15);
  fs::remove(output);
  const Psnr psnr = luma_psnr(frame.y(), truth, mask);
  return {psnr.decibels, luma_psnr(frame.y(), truth, mask, 1).decibels, psnr.pixels};
}

// The simulator's video of the camera held at orientation and turned by pose.
std::string posed_video(const stitch::ViewAngles& pose, int orientation) {
  std::string name = "dual_pose_" + stitch::view_angles_text(pose) + "_" +
                     std::to_string(orientation) + "_640x320";
  std::replace(name.begin(), name.end(), ',', '_');
  return name;
}

TEST(OrientedConversion, AVideoOfATurnedCameraComesOutUpright) {
  const OutputFolder folder;
  for (const Turn& turn : turns_to_tell_apart()) {
    const Measured measured = video_against_scene(posed_video(kPose, 0), 0, turn.orient, folder);
    std::printf("video, %s (%s): luma PSNR %.2f dB over %ld pixels (%.2f dB one column off)\n",
                turn.what, stitch::view_angles_text(turn.orient).c_str(), measured.decibels,
                measured.pixels, measured.one_column_off);
    if (turn.orient == kPose) {
      RecordProperty("psnr_db", std::to_string(measured.decibels));
      EXPECT_GE(measured.decibels, kVideoSceneBar);
      EXPECT_GT(measured.decibels - measured.one_column_off, 3.0)
          << "the scene must show a misplaced pixel";
      EXPECT_GT(measured.pixels, 640L * 320 / 4);
    } else {
      EXPECT_LT(measured.decibels, kVideoSceneBar) << turn.what;
    }
  }
}

struct HeldCase {
  stitch::ViewAngles pose;
  int orientation;
};

class HeldEachWay : public testing::TestWithParam<HeldCase> {};

// How the camera was held comes first, the turn after, in the one remap:
// each pose and orientation comes out upright with the matching --rotation
// and --orient, and not without the turn (nor, held sideways or upside
// down, without the rotation).
TEST_P(HeldEachWay, TheTurnComposesWithTheRotation) {
  const HeldCase& held = GetParam();
  const std::string name = posed_video(held.pose, held.orientation);
  const OutputFolder folder;
  const Measured right = video_against_scene(name, held.orientation, held.pose, folder);
  const Measured unturned = video_against_scene(name, held.orientation, {}, folder);
  std::printf("%s: luma PSNR %.2f dB (%.2f dB one column off, %.2f dB unturned)\n", name.c_str(),
              right.decibels, right.one_column_off, unturned.decibels);
  RecordProperty("psnr_db", std::to_string(right.decibels));
  EXPECT_GE(right.decibels, kVideoSceneBar);
  EXPECT_GT(right.decibels - right.one_column_off, 3.0);
  EXPECT_GT(right.pixels, 640L * 320 / 4);
  EXPECT_LT(unturned.decibels, kVideoSceneBar);
  if (held.orientation != 0) {
    const Measured unrotated = video_against_scene(name, 0, held.pose, folder);
    EXPECT_LT(unrotated.decibels, kVideoSceneBar) << unrotated.decibels;
  }
}

std::vector<HeldCase> held_cases() {
  std::vector<HeldCase> cases;
  for (const stitch::ViewAngles& pose :
       {kPose, stitch::ViewAngles{0, 0, 10}, stitch::ViewAngles{0, -15, 0},
        stitch::ViewAngles{120, 0, 0}})
    for (int orientation : {0, 90, 180, 270}) cases.push_back({pose, orientation});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(
    PosedCameras, HeldEachWay, testing::ValuesIn(held_cases()),
    [](const testing::TestParamInfo<HeldCase>& test) {
      std::string name = posed_video(test.param.pose, test.param.orientation);
      for (char& c : name)
        if (c == '-') c = 'm';  // minus
      return name;
    });

// ---- The photo ----------------------------------------------------------

// The luma plane of a JPEG as it stores it (full range).
Bytes jpeg_luma(const std::string& path, int width, int height) {
  const std::string raw = command_output("ffmpeg -nostdin -v error -i " + quoted(path) +
                                         " -vf extractplanes=y -f rawvideo -pix_fmt gray -");
  if (raw.size() != static_cast<std::size_t>(width) * height)
    throw std::runtime_error("ffmpeg gave no luma of " + path);
  return Bytes(raw.begin(), raw.end());
}

Psnr photo_against_scene(const std::string& output, const Netpbm& truth, const Netpbm& mask,
                         int shift = 0) {
  const Bytes luma = jpeg_luma(output, truth.width, truth.height);
  const auto stored = [&](int column, int row) {
    return static_cast<double>(luma[static_cast<std::size_t>(row) * truth.width + column]);
  };
  return testing_support::scene_luma_psnr(stored, truth, mask, shift);
}

std::string exiftool_binary(const std::string& tag, const std::string& path) {
  return command_output("exiftool -b -" + tag + " " + quoted(path));
}

TEST(OrientedConversion, APhotoOfATurnedCameraComesOutUprightWithItsMetadata) {
  const OutputFolder folder;
  const std::string source = media("dual_posed_1440x720.jpg");
  const Netpbm truth = read_netpbm(media("dual_posed_1440x720_truth.ppm"));
  const Netpbm mask = read_netpbm(media("dual_posed_1440x720_mask.pgm"));
  std::string turned;
  for (const Turn& turn : turns_to_tell_apart()) {
    const std::string output = convert_turned(source, 0, turn.orient, folder);
    ASSERT_FALSE(output.empty()) << turn.what;
    const Psnr psnr = photo_against_scene(output, truth, mask);
    std::printf("photo, %s: luma PSNR %.2f dB over %ld pixels\n", turn.what, psnr.decibels,
                psnr.pixels);
    if (turn.orient == kPose) {
      turned = output;
      RecordProperty("psnr_db", std::to_string(psnr.decibels));
      EXPECT_GE(psnr.decibels, kPhotoSceneBar);
      EXPECT_GT(psnr.decibels - photo_against_scene(output, truth, mask, 1).decibels, 6.0)
          << "the scene must show a misplaced pixel";
      EXPECT_GT(psnr.pixels, static_cast<long>(truth.width) * truth.height / 4);
    } else {
      EXPECT_LT(psnr.decibels, kPhotoSceneBar) << turn.what;
    }
  }
  const std::string unturned = convert_turned(source, 0, {}, folder);
  ASSERT_FALSE(unturned.empty());

  // The turn changes the pixels, never what the file says about them.
  for (const char* tag : {"exif", "xmp"}) {
    const std::string expected = exiftool_binary(tag, unturned);
    EXPECT_FALSE(expected.empty()) << tag;
    EXPECT_EQ(exiftool_binary(tag, turned), expected) << tag;
  }
  EXPECT_NE(exiftool_binary("xmp", turned).find("equirectangular"), std::string::npos);
}

// ---- Arguments ------------------------------------------------------------

TEST(OrientedConversion, AMalformedTurnIsAUsageError) {
  const OutputFolder folder;
  const CommandRun run = nivaro_convert({"--orient", "30,-12", media("dual_posed_1440x720.jpg")}, folder);
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("nivaro-convert: bad value for --orient: 30,-12: three angles in "
                         "degrees are expected, YAW,PITCH,ROLL\n"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("usage:"), std::string::npos) << run.err;
  EXPECT_TRUE(folder.entries() == std::vector<std::string>{"stderr.txt"});

  EXPECT_EQ(synth_trans({"ffmpeg", "-d", "-i", media(posed_video(kPose, 0) + ".mp4"), "-orient",
                         "30,-12,x", folder.file("out.mp4")}),
            CONVERT_ERR_BAD_ARGUMENTS);
  EXPECT_FALSE(fs::exists(folder.file("out.mp4")));
}

// Without -d the frames are re-encoded as they are: the turn, like the
// rotation, has nothing to act on.
TEST(OrientedConversion, WithoutDewarpingTheTurnIsIgnored) {
  const OutputFolder folder;
  const std::string source = media("plain_320x160.mp4");
  ASSERT_EQ(synth_trans({"ffmpeg", "-i", source, "-preset", "ultrafast", folder.file("plain.mp4")}),
            CONVERT_OK);
  ASSERT_EQ(synth_trans({"ffmpeg", "-i", source, "-preset", "ultrafast", "-orient", "30,-12,7",
                         folder.file("turned.mp4")}),
            CONVERT_OK);
  EXPECT_EQ(decoded_video_md5(folder.file("turned.mp4")), decoded_video_md5(folder.file("plain.mp4")));
}

}  // namespace
