#include "stitch/dual_lens_photo_stitcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "stitch/dual_lens_photo_layout.h"
#include "stitch/dual_lens_photo_map.h"
#include "stitch/dual_lens_photo_reference.h"
#include "stitch/lens_curve_tables.h"
#include "stitch/photo_map_grid.h"
#include "stitch/photo_test_images.h"

namespace stitch {
namespace {

using test::Yuv420Image;

constexpr double kPi = 3.14159265358979323846;
constexpr PhotoOrientation kOrientations[] = {PhotoOrientation::kDegrees0,
                                              PhotoOrientation::kDegrees90,
                                              PhotoOrientation::kDegrees180,
                                              PhotoOrientation::kDegrees270};

// Seam entries like a real camera's: A lines are meridians of lens 2 from 30
// to 90 degrees off its axis, B lines are the same turned and tilted a
// little, so that lens 2's directions move by up to `warp` degrees.
void add_regular_seam(DualLensCalibration& c, int count, double warp_degrees) {
  const double per_pixel = static_cast<double>(static_cast<float>(kPi / 960.0));
  const auto x_of = [&](double lon) { return static_cast<float>((lon + kPi) / per_pixel); };
  const auto y_of = [&](double pol) { return static_cast<float>((kPi - pol) / per_pixel); };
  const double pol0 = 30 * kPi / 180, pol1 = 90 * kPi / 180, warp = warp_degrees * kPi / 180;
  c.seam_count = count;
  for (int i = 0; i < count; ++i) {
    const double phase = 2 * kPi * i / count;
    const double lon = -kPi + (i + 0.5) * 2 * kPi / count;
    const double turn = warp * std::sin(2 * phase + 0.3);
    const double scale = 1 + 0.01 * warp_degrees * std::cos(phase);
    c.seam_a[i] = {x_of(lon), y_of(pol0), x_of(lon), y_of(pol1)};
    c.seam_b[i] = {x_of(lon + turn), y_of(pol1 * scale), x_of(lon + 0.5 * turn), y_of(pol0)};
  }
}

// Lens circles of a 1920-wide frame that fill their halves almost to the
// edge, a radius bump and a seam warp, as the cameras record them.
DualLensCalibration calibration(float fov = 200.0f, int selector = 1, int seam_entries = 16) {
  DualLensCalibration c{};
  c.field_of_view = fov;
  c.curve_selector = selector;
  c.lens1_centre_x = 479.6f;
  c.lens1_centre_y = 480.8f;
  c.lens1_radius = 470.0f;
  c.lens2_centre_x = 481.3f;
  c.lens2_centre_y = 479.4f;
  c.lens2_radius = 469.0f;
  c.radial_scale_base = 1.002f;
  if (seam_entries > 0) add_regular_seam(c, seam_entries, 0.4);
  return c;
}

DualLensStitcherPtr stitcher_for(const DualLensCalibration& c, int source_width, int output_width,
                                 PhotoOrientation orientation,
                                 DualLensStitcherOptions options = {}) {
  return DualLensStitcherPtr(create_dual_lens_stitcher(&c, source_width, source_width / 2,
                                                       output_width, output_width / 2,
                                                       orientation, options));
}

Yuv420Image stitched(DualLensPhotoStitcher* stitcher, const Yuv420Image& source, int output_width,
                     std::uint8_t fill = 0x5a) {
  Yuv420Image out(output_width, output_width / 2, fill, fill);
  EXPECT_TRUE(stitch_dual_lens_frame(stitcher, source.y(), out.y()));
  return out;
}

DualLensPhotoGeometry geometry_for(const DualLensCalibration& c, int source_width,
                                   int output_width, PhotoOrientation orientation) {
  DualLensPhotoGeometry g;
  EXPECT_TRUE(prepare_dual_lens_photo_geometry(c, source_width, source_width / 2, output_width,
                                               output_width / 2, orientation, g));
  return g;
}

// ---------------------------------------------------------------- creation

TEST(DualLensPhotoStitcher, RefusesWhatItCannotStitch) {
  const DualLensCalibration good = calibration();
  DualLensCalibration selector3 = calibration(200, 3), selector_negative = calibration(200, -1);
  DualLensCalibration seam51 = calibration();
  seam51.seam_count = 51;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* what;
    const DualLensCalibration* calibration;
    int source_width, source_height, output_width, output_height, orientation;
    DualLensStitcherOptions options;
  };
  DualLensCalibration fovs[] = {calibration(nan), calibration(inf), calibration(0.0f),
                                calibration(-200.0f), calibration(361.0f), calibration(0.1f)};
  const Case cases[] = {
      {"no calibration", nullptr, 1920, 960, 1920, 960, 0, {}},
      {"output not 2:1", &good, 1920, 960, 1920, 1080, 0, {}},
      {"output odd height, not 2:1", &good, 1920, 960, 1920, 961, 0, {}},
      {"output one row", &good, 1920, 960, 2, 1, 0, {}},
      {"source not 2:1", &good, 1920, 1080, 1920, 960, 0, {}},
      {"source odd height, not 2:1", &good, 1920, 961, 1920, 960, 0, {}},
      {"zero size", &good, 0, 0, 1920, 960, 0, {}},
      {"negative size", &good, 1920, 960, -1920, -960, 0, {}},
      {"absurd size", &good, 1920, 960, 2 * 65536, 65536, 0, {}},
      {"absurd source", &good, 2 * 40000, 40000, 1920, 960, 0, {}},
      {"orientation 45", &good, 1920, 960, 1920, 960, 45, {}},
      {"orientation -90", &good, 1920, 960, 1920, 960, -90, {}},
      {"curve selector 3", &selector3, 1920, 960, 1920, 960, 0, {}},
      {"curve selector -1", &selector_negative, 1920, 960, 1920, 960, 0, {}},
      {"51 seam entries", &seam51, 1920, 960, 1920, 960, 0, {}},
      {"fov NaN", &fovs[0], 1920, 960, 1920, 960, 0, {}},
      {"fov infinite", &fovs[1], 1920, 960, 1920, 960, 0, {}},
      {"fov 0", &fovs[2], 1920, 960, 1920, 960, 0, {}},
      {"fov negative", &fovs[3], 1920, 960, 1920, 960, 0, {}},
      {"fov above 360", &fovs[4], 1920, 960, 1920, 960, 90, {}},
      {"strips under 2 pixels", &fovs[5], 1920, 960, 1920, 960, 0, {}},
      {"grid spacing 0", &good, 1920, 960, 1920, 960, 0, {0, 0}},
      {"3 threads", &good, 1920, 960, 1920, 960, 0, {8, 3}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(create_dual_lens_stitcher(c.calibration, c.source_width, c.source_height,
                                        c.output_width, c.output_height,
                                        static_cast<PhotoOrientation>(c.orientation), c.options),
              nullptr)
        << c.what;
  }
  destroy_dual_lens_stitcher(nullptr);
  Yuv420Image frame(64, 32);
  EXPECT_FALSE(stitch_dual_lens_frame(nullptr, frame.y(), frame.y()));
  auto stitcher = stitcher_for(good, 64, 64, PhotoOrientation::kDegrees0);
  ASSERT_NE(stitcher, nullptr);
  EXPECT_FALSE(stitch_dual_lens_frame(stitcher.get(), nullptr, frame.y()));
  EXPECT_FALSE(stitch_dual_lens_frame(stitcher.get(), frame.y(), nullptr));
}

// Garbage in the calibration's numbers still gives a stitcher whose reads
// stay inside the source (positions are clamped, NaN lands on 0).
TEST(DualLensPhotoStitcher, SurvivesGarbageLensNumbers) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float huge = 3e38f;
  for (const float value : {nan, huge, -huge, 0.0f}) {
    DualLensCalibration c = calibration(200, 2, 8);
    c.lens1_centre_x = value;
    c.lens1_radius = value;
    c.lens2_centre_y = value;
    c.radial_scale_base = value;
    c.seam_a[3].x0 = value;
    c.seam_b[5].y1 = value;
    for (const PhotoOrientation orientation : kOrientations) {
      auto stitcher = stitcher_for(c, 256, 256, orientation);
      ASSERT_NE(stitcher, nullptr);
      const Yuv420Image source = test::smooth_photo(256, 128, 1);
      const Yuv420Image a = stitched(stitcher.get(), source, 256, 0x00);
      const Yuv420Image b = stitched(stitcher.get(), source, 256, 0xff);
      EXPECT_TRUE(a.bytes == b.bytes) << value;
    }
  }
}

// -------------------------------------------------------- strips and layout

struct StripCase {
  PhotoOrientation orientation;
  float fov;
  int output_height;
  int strip_columns;
  int strip_rows;
};

TEST(DualLensPhotoGeometry, StripSizesFollowTheFieldOfView) {
  const StripCase cases[] = {
      {PhotoOrientation::kDegrees0, 200.0f, 1000, 1110, 1000},    // 1111.1 -> 1111 -> 1110
      {PhotoOrientation::kDegrees180, 200.0f, 1000, 1110, 1000},
      {PhotoOrientation::kDegrees0, 180.0f, 1000, 1000, 1000},
      {PhotoOrientation::kDegrees0, 190.0f, 2688, 2836, 2688},    // 2837.3
      {PhotoOrientation::kDegrees270, 200.0f, 1000, 2000, 554},   // 555.5 -> 555 -> 554
      {PhotoOrientation::kDegrees90, 200.0f, 1000, 2000, 554},
      {PhotoOrientation::kDegrees270, 180.0f, 1000, 2000, 500},
  };
  for (const StripCase& c : cases) {
    const DualLensPhotoGeometry g =
        geometry_for(calibration(c.fov), 1920, 2 * c.output_height, c.orientation);
    EXPECT_EQ(g.strip_columns, c.strip_columns) << static_cast<int>(c.orientation) << " " << c.fov;
    EXPECT_EQ(g.strip_rows, c.strip_rows) << static_cast<int>(c.orientation) << " " << c.fov;
  }
}

std::vector<LayoutRun> fades_of(const std::vector<LayoutRun>& runs) {
  std::vector<LayoutRun> fades;
  for (const LayoutRun& run : runs)
    if (run.fade_lens != kNoLens) fades.push_back(run);
  return fades;
}

// fov 200, 2000 x 1000: 1110-column strips, 48-pixel luma fades centred on
// columns 500 and 1500 (24-pixel chroma fades on 250 and 750); stacked,
// 554-row strips and a 48-row fade centred on row 500.
TEST(DualLensPhotoLayout, FadesSitOnTheLensBoundaries) {
  const auto luma = fades_of(side_by_side_layout(1110, 1000, 48));
  ASSERT_EQ(luma.size(), 2u);
  EXPECT_EQ(luma[0].begin, 476);
  EXPECT_EQ(luma[0].end, 524);
  EXPECT_EQ(luma[0].fade_width, 48);
  EXPECT_EQ(luma[0].lens, kLens2);
  EXPECT_EQ(luma[0].index, 555 + 476);  // lens 2 from its centre column
  EXPECT_EQ(luma[0].fade_lens, kLens1);
  EXPECT_EQ(luma[0].fade_index, 55 - 24);  // o / 2 - d
  EXPECT_EQ(luma[1].begin, 1476);
  EXPECT_EQ(luma[1].end, 1524);
  EXPECT_EQ(luma[1].lens, kLens1);
  EXPECT_EQ(luma[1].fade_index, 31);
  const auto chroma = fades_of(side_by_side_layout(555, 500, 24));
  ASSERT_EQ(chroma.size(), 2u);
  EXPECT_EQ(chroma[0].begin, 238);
  EXPECT_EQ(chroma[0].end, 262);
  EXPECT_EQ(chroma[1].begin, 738);

  const auto stacked = fades_of(stacked_layout(1000, 554, 48, kLens1, kLens2));
  ASSERT_EQ(stacked.size(), 1u);
  EXPECT_EQ(stacked[0].begin, 476);
  EXPECT_EQ(stacked[0].end, 524);
  EXPECT_EQ(stacked[0].lens, kLens1);
  EXPECT_EQ(stacked[0].index, 476);
  EXPECT_EQ(stacked[0].fade_index, 554 - 24 - 500);
}

// Every layout covers its output exactly once and reads only inside the
// strips, for every size and overlap, odd chroma sizes included.
TEST(DualLensPhotoLayout, RunsTileTheOutputAndReadInsideTheStrips) {
  for (int ir = 2; ir <= 120; ir += 1) {
    for (int hc = 2; hc <= 2 * ir; hc += 1) {
      for (const int limit : {24, 48}) {
        const auto runs = side_by_side_layout(hc, ir, limit);
        int next = 0;
        for (const LayoutRun& run : runs) {
          ASSERT_EQ(run.begin, next) << hc << "x" << ir;
          ASSERT_GE(run.end, run.begin);
          next = run.end;
        }
        ASSERT_EQ(next, 2 * ir) << hc << "x" << ir;
        ASSERT_TRUE(layout_reads_inside(runs, hc)) << hc << "x" << ir;
        if (hc >= ir) {
          for (const LayoutRun& run : runs) ASSERT_NE(run.lens, kNoLens) << hc << "x" << ir;
        }
        const int ho = ir;  // stacked: output rows and strip rows up to them
        if (hc <= ho) {
          const auto stacked = stacked_layout(ho, hc, limit, kLens1, kLens2);
          next = 0;
          for (const LayoutRun& run : stacked) {
            ASSERT_EQ(run.begin, next);
            next = run.end;
          }
          ASSERT_EQ(next, ho);
          ASSERT_TRUE(layout_reads_inside(stacked, hc)) << ho << " rows from " << hc;
        }
      }
    }
  }
}

TEST(DualLensPhotoLayout, FieldOfView180JoinsTheStripsEdgeToEdge) {
  const auto runs = side_by_side_layout(1000, 1000, 48);
  ASSERT_EQ(runs.size(), 3u);
  for (const LayoutRun& run : runs) EXPECT_EQ(run.fade_lens, kNoLens);
  EXPECT_EQ(runs[0].end, 500);
  EXPECT_EQ(runs[0].index, 500);  // lens 2's centre column at the left edge
  EXPECT_EQ(runs[1].lens, kLens1);
  EXPECT_EQ(runs[1].index, 0);    // lens 1's whole strip in the middle
  EXPECT_EQ(runs[1].end, 1500);
  EXPECT_EQ(runs[2].index, 0);    // lens 2 from its first column
  const auto stacked = stacked_layout(1000, 500, 48, kLens1, kLens2);
  ASSERT_EQ(stacked.size(), 2u);
  EXPECT_EQ(stacked[0].end, 500);
  EXPECT_EQ(stacked[1].index, 0);
}

TEST(DualLensPhotoLayout, CrossFadeRoundsTheExactMix) {
  // 100 -> 200 over 48: t = 6 gives exactly 112.5, rounded up.
  EXPECT_EQ(cross_fade(100, 200, 0, 48), 100);
  EXPECT_EQ(cross_fade(100, 200, 1, 48), 102);
  EXPECT_EQ(cross_fade(100, 200, 6, 48), 113);
  EXPECT_EQ(cross_fade(100, 200, 47, 48), 198);
  for (int v = 0; v < 256; ++v)
    for (int t = 0; t < 48; ++t) ASSERT_EQ(cross_fade(v, v, t, 48), v);
  EXPECT_EQ(cross_fade(255, 255, 23, 24), 255);
}

// ------------------------------------------------------------------ the map

// Curve 1 is used up to its 47th sample (101.2 degrees); a field of view of
// 220 degrees puts the image circle at 110 degrees, which the last five of
// those samples extrapolate.
TEST(DualLensPhotoGeometry, CurveOneStopsAtItsFortySeventhSample) {
  const DualLensPhotoGeometry g = geometry_for(calibration(220.0f, 1, 0), 3840, 3840,
                                               PhotoOrientation::kDegrees0);
  EXPECT_EQ(g.curve.count, 47);
  const double delta = 2.2 * kPi / 180;
  const double theta = 110.0 * kPi / 180;
  double r = 0;  // Lagrange through samples 42..46
  for (int i = 42; i <= 46; ++i) {
    double term = lens_tables::kCurve1[i];
    for (int m = 42; m <= 46; ++m)
      if (m != i) term *= (theta - m * delta) / ((i - m) * delta);
    r += term;
  }
  const int radius = static_cast<int>(470.0f * 2.0f);
  EXPECT_NEAR(g.lenses[kLens1].focal, radius / r, 1e-9);
  // The extrapolation lands near, not on, the 51st sample (1.538193).
  EXPECT_GT(std::fabs(g.lenses[kLens1].focal - radius / 1.538193), 0.05);
  const DualLensPhotoGeometry g2 = geometry_for(calibration(220.0f, 2, 0), 3840, 3840,
                                                PhotoOrientation::kDegrees0);
  EXPECT_EQ(g2.curve.count, 51);
  EXPECT_NEAR(g2.lenses[kLens1].focal, radius / 1.438461, 1e-3);
}

// Half-turned orientations look where the upright strips do, turned by half
// a turn about the strip's centre: stored pixel (k, j) is upright pixel
// (rows - k, columns - j). (Reversing the entries instead, (rows - 1 - k,
// columns - 1 - j), would put every direction one pixel off.)
TEST(DualLensPhotoMap, HalfTurnsAreTheUprightMapsTurnedExactly) {
  const DualLensCalibration c = calibration();
  for (const auto& [turned, plain] :
       {std::pair{PhotoOrientation::kDegrees180, PhotoOrientation::kDegrees0},
        std::pair{PhotoOrientation::kDegrees90, PhotoOrientation::kDegrees270}}) {
    const DualLensPhotoGeometry a = geometry_for(c, 640, 640, turned);
    const DualLensPhotoGeometry b = geometry_for(c, 640, 640, plain);
    const int rows = a.strip_rows, columns = a.strip_columns;
    const std::size_t count = static_cast<std::size_t>(columns) * rows;
    for (const int lens : {kLens1, kLens2}) {
      std::vector<MapPoint> ma(count), mb(count);
      build_dual_lens_photo_map(a, lens, ma.data());
      build_dual_lens_photo_map(b, lens, mb.data());
      for (int k = 1; k < rows; ++k) {
        for (int j = 1; j < columns; ++j) {
          const MapPoint p = ma[static_cast<std::size_t>(k) * columns + j];
          const MapPoint q = mb[static_cast<std::size_t>(rows - k) * columns + columns - j];
          ASSERT_EQ(p.x, q.x) << static_cast<int>(turned) << " lens " << lens + 1 << " " << k << "," << j;
          ASSERT_EQ(p.y, q.y) << static_cast<int>(turned) << " lens " << lens + 1 << " " << k << "," << j;
        }
      }
    }
  }
}

// Directions in the world: x right, y forward (lens 1's axis), z up.
struct Vector {
  double x, y, z;
};

// A lens looking along `axis`, with `right` and `down` its image's x and y.
struct LensFrame {
  Vector axis, right, down;
};

double dot(Vector a, Vector b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

MapPoint expected_position(const DualLensPhotoGeometry& g, int lens, const LensFrame& frame,
                           Vector d, float factor) {
  const double pol = std::acos(std::clamp(dot(d, frame.axis), -1.0, 1.0));
  const double across = dot(d, frame.right), down = dot(d, frame.down);
  const double length = std::hypot(across, down);
  const double rho = lens_curve_radius(g.curve, pol, g.lenses[lens].focal) * double{factor};
  return {static_cast<float>(g.lenses[lens].map_centre_x + rho * across / length),
          static_cast<float>(g.lenses[lens].map_centre_y + rho * down / length)};
}

// Upright, lens 1 looks forward with the world's right on its image's
// right; lens 2 looks back. The strips sample the panorama around each
// axis; without a seam correction and with a flat profile every strip pixel
// must sit where its world direction lands in its lens.
TEST(DualLensPhotoMap, UprightStripPixelsSeeTheirWorldDirections) {
  DualLensCalibration c = calibration(200.0f, 2, 0);
  c.radial_scale_base = 1.0f;
  const DualLensPhotoGeometry g = geometry_for(c, 1920, 1920, PhotoOrientation::kDegrees0);
  const LensFrame frames[2] = {{{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
                               {{0, -1, 0}, {-1, 0, 0}, {0, 0, -1}}};
  const double step = kPi / g.strip_rows;
  int checked = 0;
  for (const int lens : {kLens1, kLens2}) {
    for (int k = 1; k < g.strip_rows; k += 7) {
      for (int j = 0; j < g.strip_columns; j += 11) {
        // Strip column j: longitude around the lens's axis; row k: latitude.
        const double lon = -(g.strip_columns * step / 2) + j * step;
        const double lat = kPi / 2 - k * step;
        const LensFrame& f = frames[lens];
        const Vector d{std::cos(lat) * (std::sin(lon) * f.right.x + std::cos(lon) * f.axis.x),
                       std::cos(lat) * (std::sin(lon) * f.right.y + std::cos(lon) * f.axis.y),
                       std::sin(lat)};
        // The profile is flat away from its bump (lens longitudes 18.75 to
        // 168.75 degrees); skip the bump.
        const double image_lon = std::atan2(dot(d, f.down), dot(d, f.right));
        if (image_lon > 0.3 && image_lon < 3.0) continue;
        const MapPoint want = expected_position(g, lens, f, d, 1.0f);
        const LensImagePosition got = dual_lens_photo_position(g, lens, k, j);
        ASSERT_NEAR(got.x, want.x, 2e-3) << lens << " " << k << "," << j;
        ASSERT_NEAR(got.y, want.y, 2e-3) << lens << " " << k << "," << j;
        ++checked;
      }
    }
  }
  EXPECT_GT(checked, 3000);
}

// Stacked at 270, lens 1 looks up: strip row k is k x step from its axis,
// column j the longitude -j x step around it; lens 2's rows continue the
// pole-to-pole grid.
TEST(DualLensPhotoMap, StackedStripRowsArePolarAnglesFromEachAxis) {
  DualLensCalibration c = calibration(200.0f, 0, 0);
  c.radial_scale_base = 1.0f;
  const DualLensPhotoGeometry g = geometry_for(c, 1920, 1920, PhotoOrientation::kDegrees270);
  const double step = 2 * kPi / g.strip_columns;
  for (int k = 0; k < g.strip_rows; k += 19) {
    for (int j = 0; j < g.strip_columns / 2; j += 23) {  // away from the profile's bump
      for (const int lens : {kLens1, kLens2}) {
        const double pol = lens == kLens1 ? k * step : kPi - (960 - g.strip_rows + k) * step;
        const double lon = lens == kLens1 ? -j * step : -kPi + j * step;
        const DualLensPhotoLens& l = g.lenses[lens];
        const double rho = lens_curve_radius(g.curve, pol, l.focal);
        const LensImagePosition p = dual_lens_photo_position(g, lens, k, j);
        ASSERT_NEAR(p.x, l.map_centre_x + rho * std::cos(lon), 1e-6) << lens << " " << k << "," << j;
        ASSERT_NEAR(p.y, l.map_centre_y + rho * std::sin(lon), 1e-6) << lens << " " << k << "," << j;
      }
    }
  }
}

// The coarse grid against the exact map at the photo size the cameras take
// (5376 x 2688), over the strip pixels the panorama uses: the largest
// position error. Side by side it is about twice the stacked one: there
// the radius profile is read per output column, so the exact map itself
// steps by up to 0.02 pixel along lines of equal longitude.
TEST(DualLensPhotoGrid, ReproducesTheExactMapToAFractionOfAPixel) {
  const DualLensCalibration c = calibration();
  for (const PhotoOrientation orientation : kOrientations) {
    const DualLensPhotoGeometry g = geometry_for(c, 5376, 5376, orientation);
    const int hc = g.strip_columns, ir = g.strip_rows, ho = g.output_height;
    for (const int lens : {kLens1, kLens2}) {
      const auto position = [&](int row, int column) {
        return dual_lens_photo_position(g, lens, row, column);
      };
      // What the layout reads, fades included: side by side the middle
      // columns of both strips, stacked the rows down to (or up from) just
      // beyond the middle row.
      PhotoMapGrid::Span span{0, ir, 0, hc, DualLensStitcherOptions{}.grid_spacing,
                              dual_lens_photo_row_bends(g), dual_lens_photo_column_bends(g)};
      if (g.side_by_side()) {
        span.column_begin = hc / 2 - ir / 2 - 24;
        span.column_end = hc / 2 + ir / 2 + 24;
      } else {
        const bool top = (lens == kLens1) == (orientation == PhotoOrientation::kDegrees270);
        span.row_begin = top ? 0 : ir - ho / 2 - 24;
        span.row_end = top ? ho / 2 + 24 : ir;
      }
      PhotoMapGrid grid;
      grid.build(span, 2, position);
      GridRow row;
      grid.prepare_row(row);
      double worst = 0;
      for (int k = span.row_begin; k < span.row_end; k += 3) {
        grid.interpolate_row(k, row);
        for (int j = span.column_begin; j < span.column_end; ++j) {
          const LensImagePosition exact = position(k, j);
          const MapPoint p = grid.at(row, j);
          worst = std::max({worst, std::fabs(double{p.x} - exact.x), std::fabs(double{p.y} - exact.y)});
        }
      }
      const std::string name = std::to_string(static_cast<int>(orientation)) + " lens " +
                               std::to_string(lens + 1);
      RecordProperty("worst_position_error " + name, std::to_string(worst));
      std::printf("orientation %s: worst position error %.4f px\n", name.c_str(), worst);
      EXPECT_LT(worst, g.side_by_side() ? 0.05 : 0.03) << name;
    }
  }
}

// ------------------------------------------------------- stitched panoramas

struct Difference {
  int max = 0;
  double mean_abs = 0;
  double mean = 0;
};

Difference difference(const std::uint8_t* a, const std::uint8_t* b, std::size_t count) {
  Difference d;
  long long total = 0, total_abs = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const int delta = int{a[i]} - int{b[i]};
    d.max = std::max(d.max, std::abs(delta));
    total += delta;
    total_abs += std::abs(delta);
  }
  d.mean = static_cast<double>(total) / static_cast<double>(count);
  d.mean_abs = static_cast<double>(total_abs) / static_cast<double>(count);
  return d;
}

struct CompareCase {
  PhotoOrientation orientation;
  float fov;
  int source_width;
  int output_width;
};

void PrintTo(const CompareCase& c, std::ostream* out);

std::string case_name(const CompareCase& c) {
  return std::to_string(static_cast<int>(c.orientation)) + " fov " +
         std::to_string(static_cast<int>(c.fov)) + " " + std::to_string(c.source_width) + " -> " +
         std::to_string(c.output_width);
}

void PrintTo(const CompareCase& c, std::ostream* out) { *out << case_name(c); }

class StitcherAgainstReference : public testing::TestWithParam<CompareCase> {};

// With the grid at every pixel the stitcher computes the very map the
// reference uses, so the panoramas must agree byte for byte: the layout, the
// cross-fades, the sampling and the black gaps are the same rules.
TEST_P(StitcherAgainstReference, MatchesByteForByteOnTheExactMap) {
  const CompareCase c = GetParam();
  const DualLensCalibration k = calibration(c.fov);
  const Yuv420Image source = test::noise_photo(c.source_width, c.source_width / 2, 7);
  auto stitcher = stitcher_for(k, c.source_width, c.output_width, c.orientation, {1, 2});
  ASSERT_NE(stitcher, nullptr);
  const Yuv420Image ours = stitched(stitcher.get(), source, c.output_width);
  const Yuv420Image theirs =
      reference::stitch(geometry_for(k, c.source_width, c.output_width, c.orientation), source);
  ASSERT_EQ(ours.bytes.size(), theirs.bytes.size());
  const Difference luma = difference(ours.y(), theirs.y(), ours.luma_size());
  const Difference chroma = difference(ours.u(), theirs.u(), 2 * ours.chroma_size());
  EXPECT_EQ(luma.max, 0) << case_name(c);
  EXPECT_EQ(chroma.max, 0) << case_name(c);
}

// With the default grid, positions differ by hundredths of a pixel: on
// photo-like content at most a level here and there, no bias.
TEST_P(StitcherAgainstReference, StaysWithinALevelWithTheCoarseGrid) {
  const CompareCase c = GetParam();
  const DualLensCalibration k = calibration(c.fov);
  const Yuv420Image source = test::smooth_photo(c.source_width, c.source_width / 2, 3);
  auto stitcher = stitcher_for(k, c.source_width, c.output_width, c.orientation);
  ASSERT_NE(stitcher, nullptr);
  const Yuv420Image ours = stitched(stitcher.get(), source, c.output_width);
  const Yuv420Image theirs =
      reference::stitch(geometry_for(k, c.source_width, c.output_width, c.orientation), source);
  const Difference luma = difference(ours.y(), theirs.y(), ours.luma_size());
  const Difference chroma = difference(ours.u(), theirs.u(), 2 * ours.chroma_size());
  std::printf("%s: luma max %d mean |d| %.5f mean d %.6f; chroma max %d mean |d| %.5f\n",
              case_name(c).c_str(), luma.max, luma.mean_abs, luma.mean, chroma.max,
              chroma.mean_abs);
  EXPECT_LE(luma.max, 1) << case_name(c);
  EXPECT_LT(luma.mean_abs, 0.15) << case_name(c);
  EXPECT_LT(std::fabs(luma.mean), 0.01) << case_name(c);
  // Chroma is a nearest sample: a position near a sample boundary may pick
  // the neighbour, rarely.
  EXPECT_LT(chroma.mean_abs, 0.02) << case_name(c);
}

std::vector<CompareCase> compare_cases() {
  std::vector<CompareCase> cases;
  for (const PhotoOrientation orientation : kOrientations) {
    for (const float fov : {200.0f, 180.0f, 170.0f}) cases.push_back({orientation, fov, 1344, 1344});
    cases.push_back({orientation, 196.0f, 1004, 1004});  // chroma planes of odd size
    cases.push_back({orientation, 200.0f, 1920, 1024});  // output smaller than the source
  }
  return cases;
}

std::string compare_name(const testing::TestParamInfo<CompareCase>& param) {
  const CompareCase& c = param.param;
  return "orientation" + std::to_string(static_cast<int>(c.orientation)) + "_fov" +
         std::to_string(static_cast<int>(c.fov)) + "_" + std::to_string(c.source_width) + "_to_" +
         std::to_string(c.output_width);
}

INSTANTIATE_TEST_SUITE_P(Cases, StitcherAgainstReference, testing::ValuesIn(compare_cases()),
                         compare_name);

// Luma is the bilinear mix rounded to the nearest level: over a whole lens
// the stitched values average out at the exact mix (truncating would
// darken every panorama by half a level).
TEST(DualLensPhotoStitcher, SamplesLumaWithoutBias) {
  const int width = 1344, ir = width / 2;
  const DualLensCalibration k = calibration(180.0f);  // lens 1 alone in the middle columns
  const DualLensPhotoGeometry g = geometry_for(k, width, width, PhotoOrientation::kDegrees0);
  const Yuv420Image source = test::smooth_photo(width, ir, 13, 30);
  auto stitcher = stitcher_for(k, width, width, PhotoOrientation::kDegrees0);
  ASSERT_NE(stitcher, nullptr);
  const Yuv420Image out = stitched(stitcher.get(), source, width);
  std::vector<MapPoint> map(static_cast<std::size_t>(g.strip_columns) * g.strip_rows);
  build_dual_lens_photo_map(g, kLens1, map.data());
  double total = 0;
  for (int r = 0; r < ir; ++r) {
    for (int j = 0; j < g.strip_columns; ++j) {
      const MapPoint p = map[static_cast<std::size_t>(r) * g.strip_columns + j];
      const int ix = static_cast<int>(p.x), iy = static_cast<int>(p.y);
      const double fx = double{p.x} - ix, fy = double{p.y} - iy;
      const double exact = (1 - fy) * ((1 - fx) * source.luma(iy, ix) + fx * source.luma(iy, ix + 1)) +
                           fy * ((1 - fx) * source.luma(iy + 1, ix) + fx * source.luma(iy + 1, ix + 1));
      total += out.luma(r, ir / 2 + j) - exact;
    }
  }
  const double bias = total / (static_cast<double>(ir) * g.strip_columns);
  EXPECT_NEAR(bias, 0.0, 0.05);
}

// Constant lens images give constant strips, so each output row (side by
// side) or column (stacked) shows the cross-fade's arithmetic alone:
// strip 1 at 200, strip 2 at 100, fading linearly with rounding.
TEST(DualLensPhotoStitcher, CrossFadesConstantStripsExactly) {
  const int width = 2000, height = 1000;
  Yuv420Image source(width, height);
  for (int r = 0; r < height; ++r)
    for (int c = 0; c < width; ++c) source.luma(r, c) = c < width / 2 ? 200 : 100;
  for (int r = 0; r < height / 2; ++r) {
    for (int c = 0; c < width / 2; ++c) {
      source.chroma_u(r, c) = c < width / 4 ? 40 : 160;
      source.chroma_v(r, c) = c < width / 4 ? 220 : 20;
    }
  }
  const auto mix = [](int from, int to, int t, int b) {
    return static_cast<int>(std::floor(from + (to - from) * static_cast<double>(t) / b + 0.5));
  };
  for (const PhotoOrientation orientation : kOrientations) {
    auto stitcher = stitcher_for(calibration(200.0f), width, width, orientation);
    ASSERT_NE(stitcher, nullptr);
    const Yuv420Image out = stitched(stitcher.get(), source, width);
    const bool side_by_side = orientation == PhotoOrientation::kDegrees0 ||
                              orientation == PhotoOrientation::kDegrees180;
    // Along the output: lens 2 / fade / lens 1 / fade / lens 2 side by side;
    // top / fade / bottom stacked.
    const auto expected_luma = [&](int p) {
      if (side_by_side) {
        if (p < 476) return 100;
        if (p < 524) return mix(100, 200, p - 476, 48);
        if (p < 1476) return 200;
        if (p < 1524) return mix(200, 100, p - 1476, 48);
        return 100;
      }
      const int top = orientation == PhotoOrientation::kDegrees270 ? 200 : 100;
      const int bottom = 300 - top;
      if (p < 476) return top;
      if (p < 524) return mix(top, bottom, p - 476, 48);
      return bottom;
    };
    const auto expected_u = [&](int p) {
      if (side_by_side) {
        if (p < 238) return 160;
        if (p < 262) return mix(160, 40, p - 238, 24);
        if (p < 738) return 40;
        if (p < 762) return mix(40, 160, p - 738, 24);
        return 160;
      }
      const int top = orientation == PhotoOrientation::kDegrees270 ? 40 : 160;
      const int bottom = 200 - top;
      if (p < 238) return top;
      if (p < 262) return mix(top, bottom, p - 238, 24);
      return bottom;
    };
    for (int r = 0; r < height; r += 37) {
      for (int c = 0; c < width; ++c) {
        const int p = side_by_side ? c : r;
        ASSERT_EQ(out.luma(r, c), expected_luma(p)) << static_cast<int>(orientation) << " " << r << "," << c;
      }
    }
    for (int r = 0; r < height / 2; r += 19) {
      for (int c = 0; c < width / 2; ++c) {
        const int p = side_by_side ? c : r;
        ASSERT_EQ(out.chroma_u(r, c), expected_u(p)) << static_cast<int>(orientation) << " " << r << "," << c;
      }
    }
  }
}

// Below 180 degrees the strips do not meet: the columns (side by side) or
// rows (stacked) between them are black with neutral chroma.
TEST(DualLensPhotoStitcher, LeavesWhatNoLensSeesBlack) {
  const int width = 2000;
  const Yuv420Image source = test::smooth_photo(width, width / 2, 9);
  for (const PhotoOrientation orientation :
       {PhotoOrientation::kDegrees0, PhotoOrientation::kDegrees270}) {
    // fov 160: strips of 888 columns (side by side) or 444 rows (stacked).
    auto stitcher = stitcher_for(calibration(160.0f), width, width, orientation);
    ASSERT_NE(stitcher, nullptr);
    const Yuv420Image out = stitched(stitcher.get(), source, width);
    const bool side_by_side = orientation == PhotoOrientation::kDegrees0;
    for (int r = 0; r < 1000; ++r) {
      for (int c = 0; c < width; ++c) {
        const int p = side_by_side ? c : r;
        // Side by side: lens 2 up to column 444, lens 1 from 556 to 1444,
        // lens 2 again from 1556. Stacked: rows 444 .. 555.
        const bool gap = side_by_side ? (p >= 444 && p < 556) || (p >= 1444 && p < 1556)
                                      : (p >= 444 && p < 556);
        if (!gap) continue;
        ASSERT_EQ(out.luma(r, c), 0) << r << "," << c;
        if (r % 2 == 0 && c % 2 == 0) {
          ASSERT_EQ(out.chroma_u(r / 2, c / 2), 128) << r << "," << c;
          ASSERT_EQ(out.chroma_v(r / 2, c / 2), 128) << r << "," << c;
        }
      }
    }
    // And the lenses do fill their parts.
    int lit = 0;
    for (int c = 0; c < width; ++c) lit += out.luma(250, c) > 0 ? 1 : 0;
    EXPECT_GT(lit, 1700);
  }
}

// A bright spot in a dark photo, and where it lands in the panorama.
struct Spot {
  int lens;
  double pol_degrees;  // from the lens axis
  double lon_degrees;  // around it, in the lens image (0 right, 90 down)
};

Yuv420Image photo_with_spot(const DualLensPhotoGeometry& g, const Spot& spot) {
  Yuv420Image source(g.source_width, g.source_height, 16, 128);
  const DualLensPhotoLens& l = g.lenses[spot.lens];
  const double rho = lens_curve_radius(g.curve, spot.pol_degrees * kPi / 180, l.focal);
  const double x = l.map_centre_x + rho * std::cos(spot.lon_degrees * kPi / 180) +
                   (spot.lens == kLens2 ? g.source_width / 2 : 0);
  const double y = l.map_centre_y + rho * std::sin(spot.lon_degrees * kPi / 180);
  for (int r = 0; r < g.source_height; ++r)
    for (int c = 0; c < g.source_width; ++c)
      if (std::hypot(c - x, r - y) <= 4.0) source.luma(r, c) = 235;
  return source;
}

struct Centroid {
  double row = 0, column = 0;
  int count = 0;
};

Centroid bright_centroid(const Yuv420Image& image, int first_column, int end_column) {
  Centroid c;
  for (int r = 0; r < image.height; ++r) {
    for (int col = first_column; col < end_column; ++col) {
      if (image.luma(r, col) > 120) {
        c.row += r;
        c.column += col;
        ++c.count;
      }
    }
  }
  if (c.count > 0) {
    c.row /= c.count;
    c.column /= c.count;
  }
  return c;
}

struct SpotCase {
  PhotoOrientation orientation;
  Spot spot;
  double row;     // expected in a 2000 x 1000 panorama
  double column;
  int first_column = 0;  // where to look for it
  int end_column = 2000;
};

void PrintTo(const SpotCase& c, std::ostream* out) {
  *out << "orientation " << static_cast<int>(c.orientation) << ", lens " << c.spot.lens + 1
       << " at " << c.spot.pol_degrees << " / " << c.spot.lon_degrees << " degrees";
}

class StitchedGeometry : public testing::TestWithParam<SpotCase> {};

// Lens 1's axis is the panorama's centre (upright and half turned) or its
// top (270) or bottom (90) pole; lens 2's axis the left and right edges or
// the other pole. A spot 45 degrees off an axis lands 45 degrees from it in
// the right direction: the strips are neither mirrored nor turned.
TEST_P(StitchedGeometry, ASpotLandsWhereItsDirectionPoints) {
  const SpotCase c = GetParam();
  DualLensCalibration k = calibration(200.0f, 1, 0);
  k.radial_scale_base = 1.0f;
  const DualLensPhotoGeometry g = geometry_for(k, 2000, 2000, c.orientation);
  const Yuv420Image source = photo_with_spot(g, c.spot);
  auto stitcher = stitcher_for(k, 2000, 2000, c.orientation);
  ASSERT_NE(stitcher, nullptr);
  const Yuv420Image out = stitched(stitcher.get(), source, 2000);
  const Centroid found = bright_centroid(out, c.first_column, c.end_column);
  ASSERT_GT(found.count, 10);
  EXPECT_NEAR(found.row, c.row, 1.5);
  EXPECT_NEAR(found.column, c.column, 1.5);
}

// 2000 x 1000: 0.18 degrees per pixel. Upright, lens 1's axis is column
// 1000 on row 500 (the equator); a spot 45 degrees to the right of it in
// its image lies 250 columns to the right, one 45 degrees up 250 rows up.
// Held upside down (180) the camera sees the world turned: its axis is
// still the centre, its image's right is the world's left and its image's
// top the world's bottom. Lens 2's axis is column 0, and its image's right
// is the panorama's right too. Stacked at 270, lens 1's axis is the top row
// and image angle -90 degrees (up) is longitude 90 degrees, column 500;
// lens 2 looks up from the bottom row with its longitudes from -180
// degrees. At 90 the camera is turned over: lens 2 on top, lens 1 below.
// (The spots avoid the radius profile's bump, which would move them by a
// few pixels.)
std::string spot_name(const testing::TestParamInfo<SpotCase>& param) {
  const SpotCase& c = param.param;
  return "orientation" + std::to_string(static_cast<int>(c.orientation)) + "_lens" +
         std::to_string(c.spot.lens + 1) + "_pol" + std::to_string(static_cast<int>(c.spot.pol_degrees)) +
         "_lon" + (c.spot.lon_degrees < 0 ? "minus" : "") +
         std::to_string(static_cast<int>(std::fabs(c.spot.lon_degrees)));
}

INSTANTIATE_TEST_SUITE_P(
    Spots, StitchedGeometry,
    testing::Values(
        SpotCase{PhotoOrientation::kDegrees0, {kLens1, 0, 0}, 500, 1000},
        SpotCase{PhotoOrientation::kDegrees0, {kLens1, 45, 0}, 500, 1250},
        SpotCase{PhotoOrientation::kDegrees0, {kLens1, 45, -90}, 250, 1000},
        SpotCase{PhotoOrientation::kDegrees0, {kLens2, 45, 0}, 500, 250, 0, 1000},
        SpotCase{PhotoOrientation::kDegrees180, {kLens1, 0, 0}, 500, 1000},
        SpotCase{PhotoOrientation::kDegrees180, {kLens1, 45, 0}, 500, 750},
        SpotCase{PhotoOrientation::kDegrees180, {kLens1, 45, -90}, 750, 1000},
        SpotCase{PhotoOrientation::kDegrees180, {kLens2, 45, 0}, 500, 1750, 1000, 2000},
        SpotCase{PhotoOrientation::kDegrees270, {kLens1, 45, -90}, 250, 500},
        SpotCase{PhotoOrientation::kDegrees270, {kLens2, 45, -90}, 750, 500},
        SpotCase{PhotoOrientation::kDegrees90, {kLens1, 45, -90}, 750, 1500},
        SpotCase{PhotoOrientation::kDegrees90, {kLens2, 45, -90}, 250, 1500}),
    spot_name);

// Outputs beyond the 10000 columns of the cameras' own profile get a
// profile of their size.
TEST(DualLensPhotoStitcher, StitchesPanoramasWiderThanTenThousandColumns) {
  DualLensCalibration k = calibration(200.0f, 1, 0);
  k.radial_scale_base = 1.0f;
  const DualLensPhotoGeometry g = geometry_for(k, 2000, 10240, PhotoOrientation::kDegrees0);
  EXPECT_EQ(g.profile.size(), 10240u);
  const Yuv420Image source = photo_with_spot(g, {kLens1, 45, 0});
  auto stitcher = stitcher_for(k, 2000, 10240, PhotoOrientation::kDegrees0);
  ASSERT_NE(stitcher, nullptr);
  const Yuv420Image out = stitched(stitcher.get(), source, 10240);
  const Centroid found = bright_centroid(out, 0, 10240);
  EXPECT_NEAR(found.row, 2560, 3);
  EXPECT_NEAR(found.column, 5120 + 1280, 3);
}

// Every output byte is written (two different fills give the same
// panorama), one thread and two agree, and strided planes give the packed
// result.
TEST(DualLensPhotoStitcher, WritesEveryByteTheSameWayOnAnyThreadsStridesAndBands) {
  const int width = 1344;
  const Yuv420Image source = test::smooth_photo(width, width / 2, 21, 10);
  for (const PhotoOrientation orientation : kOrientations) {
    auto two = stitcher_for(calibration(), width, width, orientation, {8, 2});
    auto one = stitcher_for(calibration(), width, width, orientation, {8, 1});
    ASSERT_NE(two, nullptr);
    ASSERT_NE(one, nullptr);
    const Yuv420Image a = stitched(two.get(), source, width, 0x00);
    const Yuv420Image b = stitched(two.get(), source, width, 0xff);
    const Yuv420Image c = stitched(one.get(), source, width, 0x77);
    EXPECT_TRUE(a.bytes == b.bytes) << static_cast<int>(orientation);
    EXPECT_TRUE(a.bytes == c.bytes) << static_cast<int>(orientation);

    // The same source and panorama with 64 bytes of padding after each row.
    const int pad = 64, h = width / 2;
    const int y_stride = width + pad, c_stride = width / 2 + pad;
    const std::size_t y_bytes = static_cast<std::size_t>(y_stride) * h;
    const std::size_t c_bytes = static_cast<std::size_t>(c_stride) * (h / 2);
    std::vector<std::uint8_t> padded_source(y_bytes + 2 * c_bytes, 1);
    std::vector<std::uint8_t> padded_out(padded_source.size(), 3);
    const auto planes = [&](std::uint8_t* base) {
      return Yuv420Target{base, base + y_bytes, base + y_bytes + c_bytes, y_stride, c_stride,
                          c_stride};
    };
    const Yuv420Target source_planes = planes(padded_source.data());
    for (int r = 0; r < h; ++r)
      std::copy_n(source.y() + r * width, width, source_planes.y + r * y_stride);
    for (int r = 0; r < h / 2; ++r) {
      std::copy_n(source.u() + r * (width / 2), width / 2, source_planes.u + r * c_stride);
      std::copy_n(source.v() + r * (width / 2), width / 2, source_planes.v + r * c_stride);
    }
    const Yuv420View view{source_planes.y, source_planes.u, source_planes.v,
                          y_stride,        c_stride,        c_stride};
    const Yuv420Target target = planes(padded_out.data());
    ASSERT_TRUE(stitch_dual_lens_planes(two.get(), view, target));
    for (int r = 0; r < h; r += 5)
      ASSERT_TRUE(std::equal(a.y() + r * width, a.y() + (r + 1) * width, target.y + r * y_stride)) << r;
    for (int r = 0; r < h / 2; r += 3) {
      ASSERT_TRUE(std::equal(a.u() + r * (width / 2), a.u() + (r + 1) * (width / 2), target.u + r * c_stride)) << r;
      ASSERT_TRUE(std::equal(a.v() + r * (width / 2), a.v() + (r + 1) * (width / 2), target.v + r * c_stride)) << r;
    }
    // Bands made one by one, in any order, give the same bytes; a band that
    // is odd or leaves the panorama is refused.
    Yuv420Image banded(width, h, 0x11, 0x22);
    const Yuv420Target whole = packed_yuv420(banded.bytes.data(), width, h);
    const Yuv420View packed_source = packed_yuv420(source.bytes.data(), width, h);
    for (int first = h - h % 38; first >= 0; first -= 38)
      ASSERT_TRUE(stitch_dual_lens_rows(two.get(), packed_source, whole, first, std::min(38, h - first)));
    EXPECT_TRUE(banded.bytes == a.bytes) << static_cast<int>(orientation);
    EXPECT_FALSE(stitch_dual_lens_rows(two.get(), packed_source, whole, 1, 2));
    EXPECT_FALSE(stitch_dual_lens_rows(two.get(), packed_source, whole, 0, 3));
    EXPECT_FALSE(stitch_dual_lens_rows(two.get(), packed_source, whole, h - 2, 4));
    // Rows shorter than the picture are refused before anything is written.
    Yuv420Target short_rows = planes(padded_out.data());
    short_rows.u_stride = width / 2 - 1;
    std::vector<std::uint8_t> before = padded_out;
    EXPECT_FALSE(stitch_dual_lens_planes(two.get(), view, short_rows));
    EXPECT_TRUE(before == padded_out);
    // The padding is left alone.
    EXPECT_EQ(target.y[width], 3);
  }
}

// Photos of an odd height (1922 x 961 and 1926 x 963: a last chroma row
// for one luma row, and chroma planes one column wider than twice the
// strips' chroma rows): every byte is written, bands ending on the odd last
// row give the whole frame's bytes, and the last chroma row and column show
// the lenses' colour like every other, not a fill or a neighbour's plane.
TEST(DualLensPhotoStitcher, StitchesOddHeightsToTheirLastRowAndColumn) {
  for (const int width : {1922, 1926}) {
    const int h = width / 2;
    Yuv420Image source = test::smooth_photo(width, h, 5);
    std::fill_n(source.u(), source.chroma_size(), std::uint8_t{90});
    std::fill_n(source.v(), source.chroma_size(), std::uint8_t{170});
    for (const PhotoOrientation orientation : kOrientations) {
      SCOPED_TRACE(std::to_string(width) + " wide, orientation " +
                   std::to_string(static_cast<int>(orientation)));
      auto stitcher = stitcher_for(calibration(), width, width, orientation, {8, 2});
      ASSERT_NE(stitcher, nullptr);
      const Yuv420Image a = stitched(stitcher.get(), source, width, 0x00);
      const Yuv420Image b = stitched(stitcher.get(), source, width, 0xff);
      ASSERT_EQ(a.chroma_height(), (h + 1) / 2);
      EXPECT_TRUE(a.bytes == b.bytes) << "every byte written";
      for (int r = 0; r < a.chroma_height(); ++r)
        for (int c = 0; c < a.chroma_width(); ++c)
          ASSERT_TRUE(a.chroma_u(r, c) == 90 && a.chroma_v(r, c) == 170)
              << "chroma row " << r << ", column " << c;
      // Bands of 32 rows, the last of them one row high.
      Yuv420Image banded(width, h, 0x11, 0x22);
      const Yuv420Target whole = packed_yuv420(banded.bytes.data(), width, h);
      const Yuv420View packed_source = packed_yuv420<const std::uint8_t>(source.bytes.data(), width, h);
      for (int first = 0; first < h; first += 32) {
        const int rows = std::min(32, h - first);
        ASSERT_LE(dual_lens_source_rows_read(stitcher.get(), first, rows), h);
        ASSERT_TRUE(stitch_dual_lens_rows(stitcher.get(), packed_source, whole, first, rows)) << first;
      }
      EXPECT_TRUE(banded.bytes == a.bytes) << "bands";
      // An odd band anywhere else would split a chroma row.
      EXPECT_FALSE(stitch_dual_lens_rows(stitcher.get(), packed_source, whole, 0, 31));
      EXPECT_FALSE(stitch_dual_lens_rows(stitcher.get(), packed_source, whole, h - 1, 2));
    }
  }
}

// A chroma sample is read where its block's top-left luma pixel is, also in
// the lower strip of a stacked panorama of odd height, whose rows are an odd
// number of strip rows away from their output rows. The source's luma tells
// the chroma row each source row belongs to, its chroma its own row: away
// from the cross-fade the luma of a block's top-left pixel (bilinear,
// between its chroma row and the next) is that chroma row's value or one
// more.
TEST(DualLensPhotoStitcher, ReadsChromaAtItsBlocksTopLeftInOddStackedPanoramas) {
  const int width = 1922, h = width / 2;
  const auto row_value = [](int chroma_row) { return 20 + chroma_row % 200; };
  Yuv420Image source(width, h);
  for (int r = 0; r < h; ++r) std::fill_n(source.y() + r * width, width, row_value(r / 2));
  for (int r = 0; r < source.chroma_height(); ++r)
    std::fill_n(source.u() + r * source.chroma_width(), source.chroma_width(), row_value(r));
  for (const PhotoOrientation orientation :
       {PhotoOrientation::kDegrees90, PhotoOrientation::kDegrees270}) {
    SCOPED_TRACE(static_cast<int>(orientation));
    auto stitcher = stitcher_for(calibration(200, 1, 0), width, width, orientation, {1, 1});
    ASSERT_NE(stitcher, nullptr);
    const Yuv420Image out = stitched(stitcher.get(), source, width);
    long checked = 0, misread = 0;
    for (int p = 0; p < out.chroma_height(); ++p) {
      if (std::abs(2 * p - h / 2) < 40) continue;  // the cross-fade
      for (int c = 0; c < out.chroma_width(); ++c) {
        const int step = out.luma(2 * p, 2 * c) - out.chroma_u(p, c);
        if (std::abs(step) > 50) continue;  // where the values wrap round
        ++checked;
        if (step != 0 && step != 1) ++misread;
      }
    }
    std::printf("orientation %d: %ld of %ld chroma samples misread\n", static_cast<int>(orientation),
                misread, checked);
    ASSERT_GT(checked, static_cast<long>(out.chroma_size()) * 3 / 4);
    EXPECT_LT(misread, checked / 200);
  }
}

// A band stitched from a source whose rows below the count it reads are
// garbage is the band stitched from the whole source: the count covers
// every read. Upright the first bands need only the top of the photo.
TEST(DualLensPhotoStitcher, TellsHowManySourceRowsABandReads) {
  const int width = 1344, h = width / 2, band = 32;
  const Yuv420Image source = test::smooth_photo(width, h, 21, 10);
  for (const PhotoOrientation orientation : kOrientations) {
    SCOPED_TRACE(static_cast<int>(orientation));
    auto stitcher = stitcher_for(calibration(200, 1, 10), width, width, orientation, {8, 1});
    ASSERT_NE(stitcher, nullptr);
    const Yuv420Image whole = stitched(stitcher.get(), source, width);
    int previous = 0;
    bool grows = true;
    for (int first = 0; first < h; first += band) {
      const int rows = std::min(band, h - first);
      const int needed = dual_lens_source_rows_read(stitcher.get(), first, rows);
      ASSERT_GT(needed, 0);
      ASSERT_LE(needed, h);
      grows = grows && needed >= previous;
      previous = needed;
      Yuv420Image cut = source;
      for (int r = needed; r < h; ++r) std::fill_n(cut.y() + r * width, width, std::uint8_t{255});
      for (int r = needed / 2; r < h / 2; ++r) {
        std::fill_n(cut.u() + r * (width / 2), width / 2, std::uint8_t{0});
        std::fill_n(cut.v() + r * (width / 2), width / 2, std::uint8_t{255});
      }
      Yuv420Image out(width, h, 0x11, 0x22);
      const Yuv420View cut_view = packed_yuv420<const std::uint8_t>(cut.bytes.data(), width, h);
      ASSERT_TRUE(stitch_dual_lens_rows(stitcher.get(), cut_view,
                                        packed_yuv420(out.bytes.data(), width, h), first, rows));
      ASSERT_TRUE(std::equal(out.y() + first * width, out.y() + (first + rows) * width,
                             whole.y() + first * width)) << "band at " << first;
      const int c = width / 2;
      ASSERT_TRUE(std::equal(out.u() + first / 2 * c, out.u() + (first + rows) / 2 * c,
                             whole.u() + first / 2 * c)) << "band at " << first;
      ASSERT_TRUE(std::equal(out.v() + first / 2 * c, out.v() + (first + rows) / 2 * c,
                             whole.v() + first / 2 * c)) << "band at " << first;
    }
    if (orientation == PhotoOrientation::kDegrees0) {
      EXPECT_TRUE(grows);
      EXPECT_LT(dual_lens_source_rows_read(stitcher.get(), 0, band), h / 4);
    }
  }
  auto stitcher = stitcher_for(calibration(), width, width, PhotoOrientation::kDegrees0);
  EXPECT_EQ(dual_lens_source_rows_read(nullptr, 0, 2), 0);
  EXPECT_EQ(dual_lens_source_rows_read(stitcher.get(), h - 2, 4), 0);
  EXPECT_EQ(dual_lens_source_rows_read(stitcher.get(), -2, 2), 0);
}

// A damaged calibration may send the lens reads far below the photo (or to
// NaN): the count of rows a band reads still stays within the photo.
TEST(DualLensPhotoStitcher, CountsRowsReadWithinThePhotoForWildCalibrations) {
  const int width = 256, h = width / 2, band = 16;
  const float huge = 3e19f;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    float DualLensCalibration::*field;
    float value;
  };
  const Case cases[] = {
      {"lens 1 centre far below", &DualLensCalibration::lens1_centre_y, huge},
      {"lens 2 centre far below", &DualLensCalibration::lens2_centre_y, huge},
      {"lens 1 radius huge", &DualLensCalibration::lens1_radius, huge},
      {"lens 2 radius huge", &DualLensCalibration::lens2_radius, -huge},
      {"radial scale huge", &DualLensCalibration::radial_scale_base, huge},
      {"lens 1 centre NaN", &DualLensCalibration::lens1_centre_y, nan},
  };
  for (const Case& c : cases) {
    DualLensCalibration wild = calibration();
    wild.*c.field = c.value;
    for (const PhotoOrientation orientation : kOrientations) {
      SCOPED_TRACE(std::string(c.name) + ", orientation " +
                   std::to_string(static_cast<int>(orientation)));
      auto stitcher = stitcher_for(wild, width, width, orientation);
      if (stitcher == nullptr) continue;  // refused outright is fine too
      for (int first = 0; first < h; first += band) {
        const int needed = dual_lens_source_rows_read(stitcher.get(), first, band);
        ASSERT_GE(needed, 0) << "band at " << first;
        ASSERT_LE(needed, h) << "band at " << first;
      }
    }
  }
}

// The stitcher's own memory next to one 5376 x 2688 panorama.
TEST(DualLensPhotoStitcher, HoldsLittleMemoryNextToTheImages) {
  const int width = 5376;
  const double output_bytes = static_cast<double>(yuv420_size(width, width / 2));
  for (const PhotoOrientation orientation : kOrientations) {
    auto stitcher = stitcher_for(calibration(), width, width, orientation);
    ASSERT_NE(stitcher, nullptr);
    const auto bytes = static_cast<double>(dual_lens_stitcher_memory(stitcher.get()));
    std::printf("orientation %d: %.0f bytes, %.4f bytes per output pixel\n",
                static_cast<int>(orientation), bytes, bytes / (width * (width / 2)));
    EXPECT_LT(bytes, output_bytes / 8) << static_cast<int>(orientation);
  }
}

}  // namespace
}  // namespace stitch
