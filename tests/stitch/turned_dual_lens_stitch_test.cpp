// The turned dual-lens stitch: its grids against the exact turned map, its
// per-sample weights against their exact evaluation, and whole panoramas
// against the unturned stitch where a turn has a known answer (a full turn
// of yaw is none, a quarter turn of yaw is a shift of a quarter of the
// columns), for every way of holding the camera; and the source rows a
// band of a turned panorama reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "stitch/dual_lens_photo_grids.h"
#include "stitch/dual_lens_photo_layout.h"
#include "stitch/dual_lens_photo_map.h"
#include "stitch/dual_lens_photo_stitcher.h"
#include "stitch/photo_test_images.h"
#include "stitch/turned_dual_lens_reads.h"
#include "stitch/view_rotation.h"

namespace stitch {
namespace {

using test::Yuv420Image;

constexpr PhotoOrientation kOrientations[] = {
    PhotoOrientation::kDegrees0, PhotoOrientation::kDegrees90, PhotoOrientation::kDegrees180,
    PhotoOrientation::kDegrees270};

// Lens circles of a 1920-wide frame near their halves' edges, a radius bump
// and a seam warp (A lines meridians of lens 2 from 30 to 90 degrees off its
// axis, B lines the same turned a little), as cameras record them.
DualLensCalibration calibration(float fov = 200.0f) {
  DualLensCalibration c{};
  c.field_of_view = fov;
  c.curve_selector = 1;
  c.lens1_centre_x = 479.6f;
  c.lens1_centre_y = 480.8f;
  c.lens1_radius = 470.0f;
  c.lens2_centre_x = 481.3f;
  c.lens2_centre_y = 479.4f;
  c.lens2_radius = 469.0f;
  c.radial_scale_base = 1.002f;
  const double pi = 3.14159265358979323846;
  const double per_pixel = pi / 960.0;
  const auto x_of = [&](double lon) { return static_cast<float>((lon + pi) / per_pixel); };
  const auto y_of = [&](double pol) { return static_cast<float>((pi - pol) / per_pixel); };
  const double pol0 = 30 * pi / 180, pol1 = 90 * pi / 180, warp = 0.4 * pi / 180;
  c.seam_count = 10;
  for (int i = 0; i < c.seam_count; ++i) {
    const double lon = -pi + (i + 0.5) * 2 * pi / c.seam_count;
    const double turn = warp * std::sin(4 * pi * i / c.seam_count + 0.3);
    c.seam_a[i] = {x_of(lon), y_of(pol0), x_of(lon), y_of(pol1)};
    c.seam_b[i] = {x_of(lon + turn), y_of(pol1), x_of(lon + 0.5 * turn), y_of(pol0)};
  }
  return c;
}

struct Prepared {
  DualLensPhotoGeometry geometry;
  std::vector<LayoutRun> luma_runs;
  std::vector<LayoutRun> chroma_runs;
};

Prepared prepared(const DualLensCalibration& c, int source_width, int output_width,
                  PhotoOrientation orientation) {
  Prepared s;
  EXPECT_TRUE(prepare_dual_lens_photo_geometry(c, source_width, source_width / 2, output_width,
                                               output_width / 2, orientation, s.geometry));
  EXPECT_TRUE(make_dual_lens_photo_layouts(s.geometry, s.luma_runs, s.chroma_runs));
  return s;
}

DualLensStitcherPtr stitcher_for(const DualLensCalibration& c, int source_width, int output_width,
                                 PhotoOrientation orientation, ViewAngles orient, int threads = 1) {
  DualLensStitcherOptions options;
  options.threads = threads;
  options.orient = orient;
  return DualLensStitcherPtr(create_dual_lens_stitcher(
      &c, source_width, source_width / 2, output_width, output_width / 2, orientation, options));
}

Yuv420Image stitched(DualLensPhotoStitcher* stitcher, const Yuv420Image& source, int width) {
  Yuv420Image out(width, width / 2, 0x5a, 0x5a);
  EXPECT_TRUE(stitch_dual_lens_frame(stitcher, source.y(), out.y()));
  return out;
}

const char* name_of(PhotoOrientation orientation) {
  switch (orientation) {
    case PhotoOrientation::kDegrees0:
      return "0";
    case PhotoOrientation::kDegrees90:
      return "90";
    case PhotoOrientation::kDegrees180:
      return "180";
    case PhotoOrientation::kDegrees270:
      return "270";
  }
  return "?";
}

// Turns with the output's poles, the unturned panorama's poles, both
// cross-fades and lens 2's wrap behind all passing through the picture.
constexpr ViewAngles kTurns[] = {{30, -12, 7}, {0, 0, 10},   {0, -15, 0},
                                 {120, 0, 0},  {-40, 88, 0}, {10, 90, 25}};

// The map's formula between strip pixels: at whole strip points exactly the
// map's own positions, and side by side, from a strip pixel's direction in
// the panorama, that pixel's position (the strip angles are the direction's
// yaw from the lens axis and its pitch).
TEST(DualLensPhotoMap, FractionalAndDirectionFormsAreTheMapsFormula) {
  const DualLensCalibration c = calibration();
  const int width = 1344, height = width / 2;
  for (const PhotoOrientation orientation : kOrientations) {
    SCOPED_TRACE(std::string("held ") + name_of(orientation));
    const Prepared s = prepared(c, 1920, width, orientation);
    const DualLensPhotoGeometry& g = s.geometry;
    double largest = 0.0;
    for (int lens = 0; lens < 2; ++lens) {
      for (int row = 0; row < g.strip_rows; row += 7) {
        for (int column = 0; column < g.strip_columns; column += 5) {
          const LensImagePosition whole = dual_lens_photo_position(g, lens, row, column);
          const LensImagePosition at = dual_lens_photo_position_at(g, lens, row, column);
          ASSERT_EQ(whole.x, at.x);
          ASSERT_EQ(whole.y, at.y);
          if (!g.side_by_side()) continue;
          // Output column c reads lens 1's strip column c + hc / 2 - height,
          // lens 2's (left half) c + hc / 2.
          const double output_column =
              column - g.strip_columns / 2.0 + (lens == kLens1 ? height : 0);
          const Direction d = panorama_direction(output_column, row, width, height);
          const LensImagePosition towards =
              dual_lens_photo_position_towards(g, lens, d.forward, d.right, d.up);
          largest =
              std::max({largest, std::fabs(towards.x - whole.x), std::fabs(towards.y - whole.y)});
        }
      }
    }
    std::printf("held %s: direction form within %.2g px of the map\n", name_of(orientation),
                largest);
    EXPECT_LT(largest, 1e-6);
  }
}

// Positions between the grid nodes stay within a small fraction of a pixel
// of the exact turned map wherever a lens is read, and the weights' cheap
// tests agree with their exact evaluation on every sample.
TEST(TurnedDualLensReads, GridAndWeightsHoldTheExactTurnedReads) {
  const DualLensCalibration c = calibration();
  // A camera photo's size: the grid's error shrinks as the panorama grows
  // (the unturned grids stay within 0.045 px at this size, the turned ones
  // within 0.06).
  const int width = 5376, height = width / 2;
  double largest_error = 0.0;
  for (const PhotoOrientation orientation : kOrientations) {
    const Prepared s = prepared(c, width, width, orientation);
    for (const ViewAngles& turn : kTurns) {
      SCOPED_TRACE(std::string("held ") + name_of(orientation) + ", turned " +
                   view_angles_text(turn));
      TurnedDualLensReads reads;
      build_turned_dual_lens_reads(s.geometry, s.luma_runs, s.chroma_runs, turn, kPhotoGridSpacing,
                                   1, reads);
      GridRow rows[2];
      for (int lens = 0; lens < 2; ++lens) reads.grids[lens].prepare_row(rows[lens]);
      std::vector<std::uint8_t> weights(static_cast<std::size_t>(width));
      long mismatched_weights = 0;
      long read_both = 0;
      for (int row = 1; row < height; row += 5) {
        turned_row_weights(reads, TurnedPlane::kLuma, row, weights.data());
        for (int lens = 0; lens < 2; ++lens) reads.grids[lens].interpolate_row(row, rows[lens]);
        for (int column = 0; column < width; ++column) {
          const std::uint8_t weight = weights[static_cast<std::size_t>(column)];
          if (weight != turned_weight_exactly(reads, TurnedPlane::kLuma, row, column))
            ++mismatched_weights;
          if (weight == kTurnedBlack || column % 5 != 3) continue;
          read_both += weight != 0 && weight != kTurnedFadeSteps ? 1 : 0;
          for (int lens = 0; lens < 2; ++lens) {
            const bool read = lens == kLens1 ? weight < kTurnedFadeSteps : weight > 0;
            if (!read) continue;
            const MapPoint grid =
                clamped_grid_position(s.geometry, reads.grids[lens], rows[lens], column);
            const MapPoint exact = clamp_to_lens_image(
                s.geometry, turned_dual_lens_position(s.geometry, reads, lens, row, column));
            const double e =
                std::max(std::fabs(static_cast<double>(grid.x) - static_cast<double>(exact.x)),
                         std::fabs(static_cast<double>(grid.y) - static_cast<double>(exact.y)));
            largest_error = std::max(largest_error, e);
          }
        }
      }
      EXPECT_EQ(mismatched_weights, 0);
      EXPECT_GT(read_both, 0) << "no cross-fade in the picture";
      // Chroma rows too, on every chroma sample of a few rows.
      const int chroma_columns = width / 2;
      for (int row = 0; row < height / 2; row += 37) {
        turned_row_weights(reads, TurnedPlane::kChroma, row, weights.data());
        for (int column = 0; column < chroma_columns; ++column)
          ASSERT_EQ(weights[static_cast<std::size_t>(column)],
                    turned_weight_exactly(reads, TurnedPlane::kChroma, row, column))
              << "chroma " << row << ", " << column;
      }
    }
  }
  std::printf("turned grids: largest position error where a lens is read %.4f px\n", largest_error);
  EXPECT_LT(largest_error, 0.07);
}

// The largest and mean luma difference, and the largest chroma one.
struct Difference {
  int luma = 0;
  double mean_luma = 0.0;
  int chroma = 0;
};

// out against the unturned panorama moved left by `shift` columns (its
// column c + shift, round the back, lands on column c).
Difference difference(const Yuv420Image& out, const Yuv420Image& unturned, int shift) {
  Difference d;
  double sum = 0.0;
  const int w = out.width, h = out.height;
  for (int r = 0; r < h; ++r) {
    for (int c = 0; c < w; ++c) {
      const int diff = std::abs(out.y()[r * w + c] - unturned.y()[r * w + (c + shift) % w]);
      d.luma = std::max(d.luma, diff);
      sum += diff;
    }
  }
  d.mean_luma = sum / (static_cast<double>(w) * h);
  const int cw = out.chroma_width();
  for (int r = 0; r < out.chroma_height(); ++r) {
    for (int c = 0; c < cw; ++c) {
      const int at = r * cw + c, from = r * cw + (c + shift / 2) % cw;
      d.chroma = std::max({d.chroma, std::abs(out.u()[at] - unturned.u()[from]),
                           std::abs(out.v()[at] - unturned.v()[from])});
    }
  }
  return d;
}

// A full turn of yaw goes through the turned reads (the angles are not all
// zero) and must give the unturned panorama; a quarter turn right shows at
// each column what the unturned panorama shows a quarter of the columns
// further right. A column off gives a large difference, so the bounds are
// not met by any near miss.
TEST(TurnedDualLensStitch, TurnsOfYawGiveTheUnturnedPanoramaMoved) {
  const DualLensCalibration c = calibration();
  const int width = 1344;
  const Yuv420Image source = test::smooth_photo(1920, 960, 7, 0);
  for (const PhotoOrientation orientation : kOrientations) {
    SCOPED_TRACE(std::string("held ") + name_of(orientation));
    auto unturned_stitcher = stitcher_for(c, 1920, width, orientation, {});
    auto full = stitcher_for(c, 1920, width, orientation, {360, 0, 0});
    auto quarter = stitcher_for(c, 1920, width, orientation, {90, 0, 0});
    ASSERT_TRUE(unturned_stitcher && full && quarter);
    const Yuv420Image unturned = stitched(unturned_stitcher.get(), source, width);
    const Difference none = difference(stitched(full.get(), source, width), unturned, 0);
    const Yuv420Image turned = stitched(quarter.get(), source, width);
    const Difference moved = difference(turned, unturned, width / 4);
    const Difference missed = difference(turned, unturned, width / 4 + 2);
    std::printf(
        "held %s: yaw 360 within %d (mean %.4f, chroma %d), yaw 90 within %d (mean %.4f,"
        " chroma %d); two columns off: mean %.3f\n",
        name_of(orientation), none.luma, none.mean_luma, none.chroma, moved.luma, moved.mean_luma,
        moved.chroma, missed.mean_luma);
    EXPECT_LE(none.luma, 1);
    EXPECT_LT(none.mean_luma, 0.02);
    EXPECT_LE(none.chroma, 1);
    EXPECT_LE(moved.luma, 1);
    EXPECT_LT(moved.mean_luma, 0.02);
    EXPECT_LE(moved.chroma, 1);
    EXPECT_GT(missed.mean_luma, 0.5);
  }
}

// A band of a turned panorama needs only the source rows it says it reads:
// with everything below them overwritten, the band's bytes are those of the
// whole-frame stitch (as a photo job decoding top down relies on), and a
// band high in a level panorama reads less than the whole source. Two
// threads and bands write the same bytes as one.
TEST(TurnedDualLensStitch, BandsReadOnlyTheSourceRowsTheyName) {
  const int width = 1344, h = width / 2, band = 32;
  const int source_width = 1344, source_h = source_width / 2;
  const Yuv420Image source = test::smooth_photo(source_width, source_h, 21, 10);
  for (const PhotoOrientation orientation : kOrientations) {
    for (const ViewAngles turn : {ViewAngles{30, -12, 7}, ViewAngles{0, 0, 10}}) {
      SCOPED_TRACE(std::string("held ") + name_of(orientation) + ", turned " +
                   view_angles_text(turn));
      auto stitcher = stitcher_for(calibration(), source_width, width, orientation, turn);
      auto two = stitcher_for(calibration(), source_width, width, orientation, turn, 2);
      ASSERT_TRUE(stitcher && two);
      const Yuv420Image whole = stitched(stitcher.get(), source, width);
      EXPECT_TRUE(stitched(two.get(), source, width).bytes == whole.bytes);
      auto unturned = stitcher_for(calibration(), source_width, width, orientation, {});
      EXPECT_FALSE(stitched(unturned.get(), source, width).bytes == whole.bytes) << "not turned";
      int least = source_h;
      for (int first = 0; first < h; first += band) {
        const int rows = std::min(band, h - first);
        const int needed = dual_lens_source_rows_read(stitcher.get(), first, rows);
        ASSERT_GT(needed, 0);
        ASSERT_LE(needed, source_h);
        least = std::min(least, needed);
        Yuv420Image cut = source;
        const int cw = source_width / 2;
        for (int r = needed; r < source_h; ++r)
          std::fill_n(cut.y() + r * source_width, source_width, std::uint8_t{255});
        for (int r = needed / 2; r < source_h / 2; ++r) {
          std::fill_n(cut.u() + r * cw, cw, std::uint8_t{0});
          std::fill_n(cut.v() + r * cw, cw, std::uint8_t{255});
        }
        Yuv420Image out(width, h, 0x11, 0x22);
        const Yuv420View cut_view =
            packed_yuv420<const std::uint8_t>(cut.bytes.data(), source_width, source_h);
        ASSERT_TRUE(stitch_dual_lens_rows(stitcher.get(), cut_view,
                                          packed_yuv420(out.bytes.data(), width, h), first, rows));
        ASSERT_TRUE(std::equal(out.y() + first * width, out.y() + (first + rows) * width,
                               whole.y() + first * width))
            << "band at " << first;
        const int c = width / 2;
        ASSERT_TRUE(std::equal(out.u() + first / 2 * c, out.u() + (first + rows) / 2 * c,
                               whole.u() + first / 2 * c))
            << "band at " << first;
        ASSERT_TRUE(std::equal(out.v() + first / 2 * c, out.v() + (first + rows) / 2 * c,
                               whole.v() + first / 2 * c))
            << "band at " << first;
      }
      // Side by side, the top of a panorama turned only a little looks at
      // the lenses' upper halves.
      if (orientation == PhotoOrientation::kDegrees0 && turn.yaw == 0) {
        EXPECT_LT(least, source_h * 3 / 4);
      }
    }
  }
}

// Odd heights (a chroma row of one luma row at the bottom): every byte of a
// turned panorama written, and bands ending on the last row give the
// whole frame's bytes.
TEST(TurnedDualLensStitch, StitchesOddHeightsToTheirLastRow) {
  const DualLensCalibration c = calibration();
  for (const int height : {481, 483}) {
    const int width = 2 * height;
    const Yuv420Image source = test::smooth_photo(width, height, 3);
    for (const PhotoOrientation orientation : kOrientations) {
      SCOPED_TRACE(std::string("held ") + name_of(orientation) + ", height " +
                   std::to_string(height));
      DualLensStitcherOptions options;
      options.orient = {30, -12, 7};
      const DualLensStitcherPtr stitcher(
          create_dual_lens_stitcher(&c, width, height, width, height, orientation, options));
      ASSERT_TRUE(stitcher);
      const Yuv420View in = packed_yuv420<const std::uint8_t>(source.bytes.data(), width, height);
      Yuv420Image a(width, height, 0x00, 0x00), b(width, height, 0xff, 0xff);
      ASSERT_TRUE(stitch_dual_lens_frame(stitcher.get(), source.y(), a.y()));
      for (int first = 0; first < height; first += 32)
        ASSERT_TRUE(stitch_dual_lens_rows(stitcher.get(), in,
                                          packed_yuv420(b.bytes.data(), width, height), first,
                                          std::min(32, height - first)));
      EXPECT_TRUE(a.bytes == b.bytes);
      const DualLensStitcherPtr unturned(
          create_dual_lens_stitcher(&c, width, height, width, height, orientation));
      Yuv420Image level(width, height);
      ASSERT_TRUE(stitch_dual_lens_frame(unturned.get(), source.y(), level.y()));
      EXPECT_FALSE(level.bytes == a.bytes) << "not turned";
    }
  }
}

// Garbage in the calibration's numbers still gives a turned stitcher whose
// reads stay inside the source and which writes every byte; absurd turns
// are only turns.
TEST(TurnedDualLensStitch, SurvivesGarbageLensNumbersAndAnyAngles) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Yuv420Image source = test::smooth_photo(256, 128, 1);
  // The turns do turn the sane camera's panorama.
  for (const PhotoOrientation orientation : kOrientations) {
    auto turned = stitcher_for(calibration(), 256, 256, orientation, {30, -12, 7});
    auto unturned = stitcher_for(calibration(), 256, 256, orientation, {});
    ASSERT_TRUE(turned && unturned);
    EXPECT_FALSE(stitched(turned.get(), source, 256).bytes ==
                 stitched(unturned.get(), source, 256).bytes);
  }
  for (const float value : {nan, 3e38f, -3e38f, 0.0f}) {
    DualLensCalibration c = calibration();
    c.lens1_centre_x = value;
    c.lens1_radius = value;
    c.lens2_centre_y = value;
    c.radial_scale_base = value;
    c.seam_a[3].x0 = value;
    for (const PhotoOrientation orientation : kOrientations) {
      for (const ViewAngles turn : {ViewAngles{30, -12, 7}, ViewAngles{1e300, -1e300, 720},
                                    ViewAngles{0, 90, 0}, ViewAngles{-180, -90, 180}}) {
        SCOPED_TRACE(std::string("held ") + name_of(orientation) + ", turned " +
                     view_angles_text(turn) + ", lens numbers " + std::to_string(value));
        auto stitcher = stitcher_for(c, 256, 256, orientation, turn);
        ASSERT_NE(stitcher, nullptr);
        Yuv420Image a(256, 128, 0x00, 0x00), b(256, 128, 0xff, 0xff);
        ASSERT_TRUE(stitch_dual_lens_frame(stitcher.get(), source.y(), a.y()));
        ASSERT_TRUE(stitch_dual_lens_frame(stitcher.get(), source.y(), b.y()));
        EXPECT_TRUE(a.bytes == b.bytes);
        const int rows = dual_lens_source_rows_read(stitcher.get(), 0, 64);
        EXPECT_GE(rows, 0);
        EXPECT_LE(rows, 128);
      }
    }
  }
}

}  // namespace
}  // namespace stitch
