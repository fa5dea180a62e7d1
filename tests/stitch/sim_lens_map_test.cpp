// Lens maps of camera files made by the camera simulator: every vertex of a
// map must point at the frame position where the simulated camera recorded
// that direction, and the pixels there must show the scene's colour.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "sim_test_support.h"
#include "stitch/calibration.h"
#include "stitch/dual_lens_map.h"
#include "stitch/lens_maps.h"
#include "stitch/map_utilities.h"
#include "stitch/result_codes.h"
#include "stitch/single_lens_map.h"

namespace stitch {
namespace {

using sim_test::Truth;
using sim_test::Vertex;

// One camera file and how to read it: dual picks the builder and the number of maps, video picks
// the carrier. Width and height are those of the whole frame, which for a dual-lens file holds
// both lens images side by side.
struct CameraFile {
  const char* name;
  bool dual;
  bool video;
  int width;
  int height;
};

std::ostream& operator<<(std::ostream& out, const CameraFile& file) { return out << file.name; }

// Owns the maps of one file together with the builder's result code. Map b is allocated for
// single-lens files too, but build_maps does not hand it to their builder.
struct BuiltMaps {
  std::unique_ptr<LensMap> a = std::make_unique<LensMap>();
  std::unique_ptr<LensMap> b = std::make_unique<LensMap>();
  int result = -1;

  // Lens 1 reads map a; any other lens number reads map b.
  const MapPoint& at(const Vertex& v) const {
    return (v.lens == 1 ? *a : *b).at(v.row, v.column);
  }
};

BuiltMaps build_maps(const CameraFile& file) {
  BuiltMaps maps;
  const std::string path = sim_test::media(file.name);
  if (file.dual)
    maps.result = file.video ? build_dual_lens_maps_from_video(path.c_str(), file.width,
                                                               file.height, maps.a.get(),
                                                               maps.b.get())
                             : build_dual_lens_maps_from_photo(path.c_str(), file.width,
                                                               file.height, maps.a.get(),
                                                               maps.b.get());
  else
    maps.result = file.video ? build_single_lens_map_from_video(path.c_str(), file.width,
                                                                file.height, maps.a.get())
                             : build_single_lens_map_from_photo(path.c_str(), file.width,
                                                                file.height, maps.a.get());
  return maps;
}

// Where the map must point: the simulator's position, kept inside the lens's
// image the way the maps clamp.
MapPoint clamped_truth(const CameraFile& file, const Vertex& v, const Truth& truth) {
  // Fixed double parameters let the calls below mix integer limits with positions; std::clamp
  // deduces one type for all three arguments and would reject that.
  const auto clamp = [](double value, double low, double high) {
    return std::min(std::max(value, low), high);
  };
  if (!file.dual)
    return {static_cast<float>(clamp(truth.x, 0, file.width - 1)),
            static_cast<float>(clamp(truth.y, 0, file.height - 1))};
  // Each lens image is a square of half the frame width. For a 1920 x 960 frame, lens 1 is held to
  // x 0 to 959 and lens 2 to x 960 to 1919, both with y 0 to 959, so a position never slips into
  // the neighbouring image.
  const double half = file.width / 2;
  const double low = v.lens == 1 ? 0 : half;
  return {static_cast<float>(clamp(truth.x, low, low + half - 1)),
          static_cast<float>(clamp(truth.y, 0, half - 1))};
}

class SimulatedCameraMaps : public testing::TestWithParam<CameraFile> {};

TEST_P(SimulatedCameraMaps, SendEveryVertexWhereTheCameraRecordedIt) {
  const CameraFile file = GetParam();
  const BuiltMaps maps = build_maps(file);
  // Codes from 1000 upwards count as failure here, lower ones as built maps.
  ASSERT_LT(maps.result, 1000) << "no maps built";
  const std::vector<Vertex> vertices = sim_test::map_vertices(file.dual);
  // The truths are paired with the vertices by index from here on, so the vertex list must keep
  // its order.
  const std::vector<Truth> truths =
      sim_test::simulator_truth(sim_test::made_with(file.name), vertices);
  double worst = 0;
  int inside = 0;
  for (std::size_t i = 0; i < vertices.size(); ++i) {
    const Vertex& v = vertices[i];
    const MapPoint expected = clamped_truth(file, v, truths[i]);
    const MapPoint got = maps.at(v);
    // Counts the vertices that clamping left alone. Both sides went through the same conversion to
    // float, so exact comparison is sound.
    if (expected.x == static_cast<float>(truths[i].x) &&
        expected.y == static_cast<float>(truths[i].y))
      ++inside;
    const double error = std::hypot(double{got.x} - double{expected.x},
                                    double{got.y} - double{expected.y});
    worst = std::max(worst, error);
    // Stops at the first vertex that is off by a twentieth of a pixel or more, since one wrong map
    // would otherwise report thousands of them.
    ASSERT_LT(error, 0.05) << "lens " << v.lens << " row " << v.row << " column " << v.column
                           << ": map (" << got.x << ", " << got.y << "), camera ("
                           << truths[i].x << ", " << truths[i].y << ")";
  }
  // Most vertices lie inside the frame, so the comparison is not one of
  // clamped edges.
  EXPECT_GT(inside, static_cast<int>(vertices.size() * 9 / 10));
  // Stored with the test result, so a slow loss of accuracy can be seen while the limit still
  // holds.
  RecordProperty("worst_error_pixels", std::to_string(worst));
}

// The one entry the player and the converter use: for the camera type the
// file reports it builds what that camera's builder builds, the photo flag
// picks the carrier, and an unknown camera type builds nothing.
TEST_P(SimulatedCameraMaps, TheOneEntryBuildsWhatTheCamerasBuilderBuilds) {
  const CameraFile file = GetParam();
  const std::string path = sim_test::media(file.name);
  const int camera_type = get_camera_type(path.c_str());
  // The reported type is what the entry is given below, so it has to be right before the two
  // results can be compared.
  ASSERT_EQ(camera_type, file.dual ? kCameraDualLens : kCameraSingleLens);
  const BuiltMaps direct = build_maps(file);
  ASSERT_TRUE(lens_maps_built(direct.result));

  BuiltMaps entry;
  // The second argument asks whether the file is a photo, hence the negated video flag.
  const int built = build_lens_maps(path.c_str(), !file.video, camera_type, file.width,
                                    file.height, entry.a.get(), entry.b.get());
  EXPECT_TRUE(lens_maps_built(built)) << built;
  const std::size_t rows = file.dual ? kDualLensMapRows : kSingleLensMapRows;
  const std::size_t bytes = rows * kMapColumns * sizeof(MapPoint);
  // Compares the bit patterns of the floats, not values within a tolerance: both ways must run the
  // same calculation. Only the rows used by this camera's map are covered, as a single-lens map
  // has its own row count.
  EXPECT_EQ(std::memcmp(entry.a->points, direct.a->points, bytes), 0) << "map A";
  if (file.dual) {
    EXPECT_EQ(std::memcmp(entry.b->points, direct.b->points, bytes), 0) << "map B";
  }

  BuiltMaps wrong_carrier;
  // Passing the video flag unnegated names the wrong carrier: a photo is read as a video and a
  // video as a photo, and neither may yield maps.
  EXPECT_FALSE(lens_maps_built(build_lens_maps(path.c_str(), file.video, camera_type, file.width,
                                               file.height, wrong_carrier.a.get(),
                                               wrong_carrier.b.get())));
  BuiltMaps unknown;
  // Marks one point with a value that no clamped position can have, as those are not negative. If
  // it is still there after the refused call, that point was not written.
  unknown.a->at(0, 0) = {-7.0f, -7.0f};
  EXPECT_EQ(build_lens_maps(path.c_str(), !file.video, 3, file.width, file.height,
                            unknown.a.get(), unknown.b.get()),
            kErrUnknownCameraType);
  EXPECT_EQ(unknown.a->at(0, 0).x, -7.0f) << "nothing built";
}

INSTANTIATE_TEST_SUITE_P(
    Files, SimulatedCameraMaps,
    testing::Values(CameraFile{"single_photo_1440x1080.jpg", false, false, 1440, 1080},
                    CameraFile{"single_video_1920x1080.mp4", false, true, 1920, 1080},
                    CameraFile{"single_photo_1944x1080.jpg", false, false, 1944, 1080},
                    CameraFile{"dual_photo_1920x960_plain.jpg", true, false, 1920, 960},
                    CameraFile{"dual_photo_2880x1440_seam.jpg", true, false, 2880, 1440},
                    CameraFile{"dual_video_1920x960_seam.mp4", true, true, 1920, 960}),
    [](const testing::TestParamInfo<CameraFile>& param_info) {
      std::string name = param_info.param.name;
      name = name.substr(0, name.find('.'));
      return name;
    });

// The colours: the recorded picture sampled at the map's positions is the
// scene in the vertex directions (a smooth scene, so JPEG keeps its
// colours). The same map turned by one column (2 degrees) is visibly worse.
struct ColourCase {
  CameraFile file;
  double max_pol_degrees;  // vertices the lens records
};

// Averages the colour difference between the picture at the map's positions and the scene in the
// same directions. The number of vertices used comes back through compared, which is reset on each
// call because the caller passes the same variable twice.
double mean_colour_error(const sim_test::Picture& picture, const BuiltMaps& maps,
                         const ColourCase& c, const std::vector<Vertex>& vertices,
                         const std::vector<Truth>& truths, int& compared) {
  double total = 0;
  compared = 0;
  for (std::size_t i = 0; i < vertices.size(); ++i) {
    const Vertex& v = vertices[i];
    // Outside the picture, or on an axis: there every longitude's colour
    // meets (the smooth scene's hue turns round its pole).
    if (v.pol * 180 / sim_test::kPi > c.max_pol_degrees || v.pol < 1e-6) continue;
    const MapPoint point = maps.at(v);
    const int expected[3] = {truths[i].r, truths[i].g, truths[i].b};
    double e = 0;
    for (int channel = 0; channel < 3; ++channel)
      e += std::abs(picture.sample(point.x, point.y, channel) - expected[channel]);
    total += e;
    ++compared;
  }
  // Each vertex adds three channel differences, hence the 3: one vertex that is off by 1, 2 and 3
  // levels gives 6 / 3 = 2. With no vertex compared the result is NaN, which fails the caller's
  // limits.
  return total / (3.0 * compared);
}

std::ostream& operator<<(std::ostream& out, const ColourCase& c) { return out << c.file.name; }

class SimulatedCameraColours : public testing::TestWithParam<ColourCase> {};

TEST_P(SimulatedCameraColours, RecoverTheScene) {
  const ColourCase c = GetParam();
  BuiltMaps maps = build_maps(c.file);
  ASSERT_LT(maps.result, 1000);
  const sim_test::Picture picture =
      c.file.video ? sim_test::first_video_frame(sim_test::media(c.file.name), c.file.width,
                                                 c.file.height)
                   : sim_test::decode_jpeg(sim_test::media(c.file.name));
  // Map positions are pixels of the size the maps were built for; in a picture of another size
  // they would sample the wrong places.
  ASSERT_EQ(picture.width, c.file.width);
  ASSERT_EQ(picture.height, c.file.height);
  const std::vector<Vertex> vertices = sim_test::map_vertices(c.file.dual);
  const std::vector<Truth> truths =
      sim_test::simulator_truth(sim_test::made_with(c.file.name), vertices);
  int compared = 0;
  const double error = mean_colour_error(picture, maps, c, vertices, truths, compared);
  // Guards the mean: a polar limit that skipped nearly everything could leave a small error from a
  // handful of vertices.
  EXPECT_GT(compared, 5000);
  EXPECT_LT(error, 1.0) << "mean colour error per channel";
  RecordProperty("mean_colour_error", std::to_string(error));

  const int rows = c.file.dual ? kDualLensMapRows : kSingleLensMapRows;
  // Turns the maps in place, with the same array as source and target, so the error of the
  // unturned maps has to be measured before this.
  shift_map_columns(maps.a->points, maps.a->points, kMapColumns, rows, 1);
  shift_map_columns(maps.b->points, maps.b->points, kMapColumns, rows, 1);
  const double turned_error = mean_colour_error(picture, maps, c, vertices, truths, compared);
  RecordProperty("turned_colour_error", std::to_string(turned_error));
  // The limit is relative to the error just measured: with 0.6 levels for the true map, the turned
  // one must exceed 1.5. This shows that the scene has enough colour variation for the first check
  // to notice a misplaced map.
  EXPECT_GT(turned_error, 2.5 * error) << "a map turned by 2 degrees should not match";
}

INSTANTIATE_TEST_SUITE_P(
    Files, SimulatedCameraColours,
    testing::Values(
        ColourCase{CameraFile{"single_photo_smooth.jpg", false, false, 1440, 1080}, 95},
        ColourCase{CameraFile{"dual_photo_smooth.jpg", true, false, 2880, 1440}, 100}),
    [](const testing::TestParamInfo<ColourCase>& param_info) {
      // There is one file per camera kind, so the kind alone makes a unique test name; a second
      // file of the same kind would need a longer one.
      return param_info.param.file.dual ? std::string("dual") : std::string("single");
    });

}  // namespace
}  // namespace stitch
