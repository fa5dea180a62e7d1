// nivaro-camera-sim --pose against the converter's unturned stitcher: a
// posed camera's panorama is the upright scene turned by the inverse of the
// pose, which this test computes with its own turns of the sphere and its
// own resampling of the scene truth.
//
// The pose's meaning: with V = Yaw(yaw) * Pitch(pitch) * Roll(roll) (roll
// first; yaw takes forward towards right, pitch forward towards up, roll
// right towards up), the unturned panorama's pixel looking in direction d
// shows the scene in direction V^-1 * d. So the expected panorama is
// E(d) = truth(V^-1 * d), and V^-1 = Roll(-roll) * Pitch(-pitch) * Yaw(-yaw):
// undo the yaw first, then the pitch, then the roll.
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "stitch/photo_job.h"
#include "support/scene_truth.h"
#include "support/shell.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Netpbm;
using testing_support::Psnr;
using testing_support::quoted;
using testing_support::read_netpbm;

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegree = kPi / 180;

struct Angles {
  double yaw;
  double pitch;
  double roll;
};

struct Direction {
  double forward;
  double right;
  double up;
};

// Turns by one axis each, written out on their own (not as a matrix product)
// so that they share nothing with the simulator's code.
Direction yawed(Direction d, double degrees) {  // forward towards right
  const double c = std::cos(degrees * kDegree), s = std::sin(degrees * kDegree);
  return {c * d.forward - s * d.right, s * d.forward + c * d.right, d.up};
}
Direction pitched(Direction d, double degrees) {  // forward towards up
  const double c = std::cos(degrees * kDegree), s = std::sin(degrees * kDegree);
  return {c * d.forward - s * d.up, d.right, s * d.forward + c * d.up};
}
Direction rolled(Direction d, double degrees) {  // right towards up
  const double c = std::cos(degrees * kDegree), s = std::sin(degrees * kDegree);
  return {d.forward, c * d.right - s * d.up, s * d.right + c * d.up};
}

// How the expected panorama undoes the pose: rightly, or with the angles
// taken in the wrong order (as if yaw were applied first, V = Roll*Pitch*Yaw).
enum class Order { kRollFirst, kYawFirst };

Direction undo_pose(Direction d, const Angles& pose, Order order) {
  if (order == Order::kRollFirst)
    return rolled(pitched(yawed(d, -pose.yaw), -pose.pitch), -pose.roll);
  return yawed(pitched(rolled(d, -pose.roll), -pose.pitch), -pose.yaw);
}

// The stitcher's pixel directions: column c, row r at longitude
// (c - W/2) * 360/W and latitude 90 - r * 180/H.
Direction pixel_direction(int column, int row, int width, int height) {
  const double longitude = (column - width / 2) * 2 * kPi / width;
  const double latitude = kPi / 2 - row * kPi / height;
  return {std::cos(latitude) * std::cos(longitude), std::cos(latitude) * std::sin(longitude),
          std::sin(latitude)};
}

// The truth turned: every pixel of the expected panorama reads the truth
// bilinearly at the undone direction; it counts as covered where all four
// truth pixels it reads are covered.
struct Expected {
  Netpbm rgb;
  Netpbm mask;
};

Expected turned_truth(const Netpbm& truth, const Netpbm& mask, const Angles& pose, Order order) {
  const int w = truth.width, h = truth.height;
  Expected expected{{w, h, 3, std::vector<std::uint8_t>(truth.samples.size())},
                    {w, h, 1, std::vector<std::uint8_t>(mask.samples.size())}};
  for (int row = 0; row < h; ++row) {
    for (int column = 0; column < w; ++column) {
      const Direction d = undo_pose(pixel_direction(column, row, w, h), pose, order);
      const double longitude = std::atan2(d.right, d.forward);
      const double latitude = std::asin(std::clamp(d.up, -1.0, 1.0));
      const double x = w / 2 + longitude * w / (2 * kPi);
      const double y = (kPi / 2 - latitude) * h / kPi;
      const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
      const double fx = x - x0, fy = y - y0;
      const int xs[2] = {((x0 % w) + w) % w, ((x0 + 1) % w + w) % w};
      const int ys[2] = {std::clamp(y0, 0, h - 1), std::clamp(y0 + 1, 0, h - 1)};
      const std::size_t at = static_cast<std::size_t>(row) * w + column;
      bool covered = true;
      for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i) covered = covered && mask.at(xs[i], ys[j], 0) != 0;
      expected.mask.samples[at] = covered ? 255 : 0;
      for (int channel = 0; channel < 3; ++channel) {
        const auto v = [&](int i, int j) { return static_cast<double>(truth.at(xs[i], ys[j], channel)); };
        const double top = v(0, 0) * (1 - fx) + v(1, 0) * fx;
        const double bottom = v(0, 1) * (1 - fx) + v(1, 1) * fx;
        expected.rgb.samples[at * 3 + channel] =
            static_cast<std::uint8_t>(std::lround(top * (1 - fy) + bottom * fy));
      }
    }
  }
  return expected;
}

// A JPEG's luma: decoded to grey, libjpeg hands over its Y channel as stored.
struct Luma {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> samples;
  double operator()(int column, int row) const {
    return samples[static_cast<std::size_t>(row) * width + column];
  }
};

Luma decode_luma(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return {};
  jpeg_decompress_struct decoder{};
  jpeg_error_mgr errors{};
  decoder.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&decoder);
  jpeg_stdio_src(&decoder, file);
  jpeg_read_header(&decoder, TRUE);
  decoder.out_color_space = JCS_GRAYSCALE;
  jpeg_start_decompress(&decoder);
  Luma luma{static_cast<int>(decoder.output_width), static_cast<int>(decoder.output_height), {}};
  luma.samples.resize(static_cast<std::size_t>(luma.width) * luma.height);
  while (decoder.output_scanline < decoder.output_height) {
    JSAMPROW row = luma.samples.data() + static_cast<std::size_t>(decoder.output_scanline) * luma.width;
    jpeg_read_scanlines(&decoder, &row, 1);
  }
  jpeg_finish_decompress(&decoder);
  jpeg_destroy_decompress(&decoder);
  std::fclose(file);
  return luma;
}

std::string pose_text(const Angles& pose) {
  char text[96];
  std::snprintf(text, sizeof text, "%g,%g,%g", pose.yaw, pose.pitch, pose.roll);
  return text;
}

struct PoseCase {
  const char* name;
  const char* camera;  // simulator arguments of the camera, without the pose
  int orientation;
  const char* photo_size;
  const char* panorama_size;
  Angles pose;
};

void PrintTo(const PoseCase& c, std::ostream* out) { *out << c.name; }

constexpr char kDualCamera[] =
    "--kind dual --scene texture --curve 1 --fov 200 --seam 10 --scale-base 1.003 "
    "--lens-geometry converter";
constexpr char kSingleCamera[] =
    "--kind single --scene texture --centre 960,540 --radius 700 --lens-geometry converter";

class PosedCamera : public testing::TestWithParam<PoseCase> {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() /
              ("nivaro-camera-pose-" + std::string(GetParam().name) + "-" + std::to_string(getpid()));
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }
  std::string path(const std::string& name) const { return (folder_ / name).string(); }

  // Makes the posed camera's photo, its truth and mask and the unturned
  // panorama the existing stitcher makes of the photo.
  void make_files() {
    const PoseCase& c = GetParam();
    const std::string camera = std::string(c.camera) + " --orientation " +
                               std::to_string(c.orientation) + " --pose " + pose_text(c.pose);
    const std::string sim = quoted(NIVARO_CAMERA_SIM) + " " + camera;
    int status = -1;
    const std::string photo_run = testing_support::command_output(
        sim + " --media photo --quality 100 --size " + c.photo_size + " --output " +
            quoted(path("camera.jpg")) + " 2>&1", &status);
    ASSERT_EQ(status, 0) << photo_run;
    const std::string truth_run = testing_support::command_output(
        sim + " --media panorama --size " + c.panorama_size + " --frame-size " + c.photo_size +
            " --output " + quoted(path("truth.ppm")) + " --coverage " + quoted(path("mask.pgm")) +
            " 2>&1", &status);
    ASSERT_EQ(status, 0) << truth_run;
    ASSERT_EQ(stitch::stitch_photo(path("camera.jpg").c_str(), path("pano.jpg").c_str(),
                                   c.orientation, 0, stitch::kPhotoQualityHigh),
              0);
  }

  fs::path folder_;
};

Psnr psnr_against(const Luma& stitched, const Expected& expected, int shift = 0) {
  return testing_support::scene_luma_psnr(stitched, expected.rgb, expected.mask, shift);
}

// The accuracy bar of the photo tests (44 dB, a one-column shift costing
// more than 6 dB) for the right pose; the same bar with any one angle 1
// degree off, with every angle's sign flipped, or with the angles undone in
// the wrong order must fail it. Measured over these cases: the right pose
// 48.0 to 52.3 dB, one degree off 25.5 to 29.5 dB, signs flipped 5.2 to
// 20.0 dB, yaw first 18.8 to 25.5 dB.
TEST_P(PosedCamera, UnturnedPanoramaIsTheSceneTurnedByTheInversePose) {
  ASSERT_NO_FATAL_FAILURE(make_files());
  const PoseCase& c = GetParam();
  const Netpbm truth = read_netpbm(path("truth.ppm"));
  const Netpbm mask = read_netpbm(path("mask.pgm"));
  const Luma stitched = decode_luma(path("pano.jpg"));
  ASSERT_EQ(stitched.width, truth.width);
  ASSERT_EQ(stitched.height, truth.height);

  const Expected right = turned_truth(truth, mask, c.pose, Order::kRollFirst);
  const Psnr psnr = psnr_against(stitched, right);
  const Psnr shifted = psnr_against(stitched, right, 1);
  std::printf("%s: right pose %.2f dB over %ld pixels (%.2f dB one column off)\n", c.name,
              psnr.decibels, psnr.pixels, shifted.decibels);
  EXPECT_GT(psnr.pixels, static_cast<long>(truth.width) * truth.height / 5);
  EXPECT_GE(psnr.decibels, 44.0);
  EXPECT_GT(psnr.decibels - shifted.decibels, 6.0);

  struct Wrong {
    const char* what;
    Angles pose;
    Order order;
  };
  const Angles p = c.pose;
  std::vector<Wrong> wrongs = {{"yaw 1 degree off", {p.yaw + 1, p.pitch, p.roll}, Order::kRollFirst},
                               {"pitch 1 degree off", {p.yaw, p.pitch + 1, p.roll}, Order::kRollFirst},
                               {"roll 1 degree off", {p.yaw, p.pitch, p.roll + 1}, Order::kRollFirst},
                               {"signs flipped", {-p.yaw, -p.pitch, -p.roll}, Order::kRollFirst}};
  const int axes = (p.yaw != 0) + (p.pitch != 0) + (p.roll != 0);
  if (axes > 1) wrongs.push_back({"yaw applied first", p, Order::kYawFirst});
  for (const Wrong& wrong : wrongs) {
    const Psnr off = psnr_against(stitched, turned_truth(truth, mask, wrong.pose, wrong.order));
    std::printf("%s: %s %.2f dB\n", c.name, wrong.what, off.decibels);
    EXPECT_LT(off.decibels, 44.0) << wrong.what;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Poses, PosedCamera,
    testing::Values(
        PoseCase{"dual_yaw", kDualCamera, 0, "1920x960", "1920x960", {120, 0, 0}},
        PoseCase{"dual_pitch", kDualCamera, 0, "1920x960", "1920x960", {0, -15, 0}},
        PoseCase{"dual_roll", kDualCamera, 0, "1920x960", "1920x960", {0, 0, 10}},
        PoseCase{"dual_all", kDualCamera, 0, "1920x960", "1920x960", {30, -12, 7}},
        // The orientation turns the camera first, the pose after.
        PoseCase{"dual_all_90", kDualCamera, 90, "1920x960", "1920x960", {30, -12, 7}},
        PoseCase{"dual_all_180", kDualCamera, 180, "1920x960", "1920x960", {30, -12, 7}},
        PoseCase{"single_all", kSingleCamera, 0, "1440x1080", "1440x720", {30, -12, 7}},
        PoseCase{"single_all_270", kSingleCamera, 270, "1440x1080", "1440x720", {30, -12, 7}}),
    [](const testing::TestParamInfo<PoseCase>& param) { return std::string(param.param.name); });

// The yaw alone, checked without any resampling: at yaw 30 the unturned
// panorama's column c shows the scene at longitude yaw(c) - 30 (d's
// longitude less the yaw, by V^-1 = Yaw(-30)): 1920 columns span 360
// degrees, so the panorama equals the truth moved 160 columns to the right,
// stitched(c + 160) = truth(c), which is scene_luma_psnr's shift of +160.
class PosedCameraYaw : public PosedCamera {};

TEST_P(PosedCameraYaw, UnturnedPanoramaIsTheTruthMovedByTheYaw) {
  ASSERT_NO_FATAL_FAILURE(make_files());
  const Netpbm truth = read_netpbm(path("truth.ppm"));
  const Netpbm mask = read_netpbm(path("mask.pgm"));
  const Luma stitched = decode_luma(path("pano.jpg"));
  ASSERT_EQ(stitched.width, 1920);
  const auto psnr = [&](int shift) {
    return testing_support::scene_luma_psnr(stitched, truth, mask, shift).decibels;
  };
  const double right = psnr(160);
  std::printf("yaw 30: moved 160 columns %.2f dB, 161 %.2f dB, 152 (1 degree less) %.2f dB, "
              "-160 (the wrong sign) %.2f dB\n",
              right, psnr(161), psnr(152), psnr(-160));
  EXPECT_GE(right, 44.0);
  EXPECT_GT(right - psnr(161), 6.0);
  EXPECT_LT(psnr(152), 44.0);
  EXPECT_LT(psnr(-160), 44.0);
}

INSTANTIATE_TEST_SUITE_P(Yaw30, PosedCameraYaw,
                         testing::Values(PoseCase{"dual_yaw30", kDualCamera, 0, "1920x960",
                                                  "1920x960", {30, 0, 0}}),
                         [](const testing::TestParamInfo<PoseCase>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
