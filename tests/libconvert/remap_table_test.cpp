// The video remap table against the photo stitchers it is made from: on a
// real camera frame, for every way of holding the camera, the table gives
// the photo stitchers' panorama up to the rounding of its 8-bit weights,
// its vector and portable reads give the same bytes, and the source's row
// strides (padded or tight, where a 4-byte read could pass the plane's
// end) change nothing. Every kernel gives exactly the panorama the table's
// positions describe, read one sample at a time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "convert_test_support.h"
#include "libconvert/remap_table.h"
#include "stitch/panorama_source.h"
#include "stitch/dual_lens_photo_layout.h"
#include "stitch/dual_lens_photo_stitcher.h"
#include "stitch/single_lens_map.h"
#include "stitch/single_lens_photo_map.h"
#include "stitch/yuv_planes.h"

namespace {

using namespace convert_test;

// A frame in planes with `pad` bytes after each row (0: packed, rows end to
// end, the V plane ending the buffer).
struct StridedFrame {
  // Width and height are in luma pixels and taken as even, since each chroma plane has half as
  // many columns and rows.
  int width = 0;
  int height = 0;
  int pad = 0;
  Bytes bytes;
  // The pad is added whole to chroma rows too, not halved: 1280 pixels with pad 40 give a luma
  // stride of 1320 and a chroma stride of 640 + 40 = 680.
  std::ptrdiff_t y_stride() const { return width + pad; }
  std::ptrdiff_t c_stride() const { return width / 2 + pad; }
  std::size_t y_size() const { return static_cast<std::size_t>(y_stride()) * height; }
  std::size_t c_size() const { return static_cast<std::size_t>(c_stride()) * (height / 2); }
  // The view points into bytes, planes in the order Y, U, V, so it holds only while this frame
  // lives and its buffer is left alone.
  stitch::Yuv420View view() const {
    return {bytes.data(), bytes.data() + y_size(), bytes.data() + y_size() + c_size(), y_stride(),
            c_stride(), c_stride()};
  }
};

// Lays a packed frame out again with pad bytes after each row of each plane, the last row
// included; the picture itself is unchanged, so results for different pads can be compared.
StridedFrame strided(const Yuv420Frame& frame, int pad) {
  StridedFrame out{frame.width, frame.height, pad, {}};
  // The padding keeps the value 0xEE, so a kernel that takes a sample from beyond a row's end
  // tends to give other bytes than the expected panorama.
  out.bytes.assign(out.y_size() + 2 * out.c_size(), 0xEE);
  // The source rows are packed, so they advance by columns, while the target rows advance by the
  // padded stride.
  const auto copy = [](const std::uint8_t* from, int columns, int rows, std::uint8_t* to,
                       std::ptrdiff_t stride) {
    for (int r = 0; r < rows; ++r)
      std::copy_n(from + static_cast<std::ptrdiff_t>(r) * columns, columns, to + r * stride);
  };
  std::uint8_t* y = out.bytes.data();
  copy(frame.y(), frame.width, frame.height, y, out.y_stride());
  copy(frame.u(), frame.width / 2, frame.height / 2, y + out.y_size(), out.c_stride());
  copy(frame.v(), frame.width / 2, frame.height / 2, y + out.y_size() + out.c_size(),
       out.c_stride());
  return out;
}

// A packed 4:2:0 panorama, prefilled with 0x55 so that a sample a kernel leaves unwritten differs
// from a reference that wrote another value there. target() points into planes, so it must not
// outlive the panorama.
struct Panorama {
  int width;
  int height;
  Bytes planes;
  Panorama(int w, int h) : width(w), height(h), planes(stitch::yuv420_size(w, h), 0x55) {}
  stitch::Yuv420Target target() { return stitch::packed_yuv420(planes.data(), width, height); }
  // The number of luma samples, which is also the index in planes where chroma begins.
  std::size_t luma() const { return static_cast<std::size_t>(width) * height; }
};

// Binds the table to this frame's strides and the wanted kernel, then fills a whole panorama. The
// table is taken by reference and stays bound this way afterwards, so each call must bind again
// before it reads.
Panorama remap(convert::RemapTable& table, const StridedFrame& frame, convert::RemapKernel kernel) {
  const stitch::Yuv420View source = frame.view();
  // EXPECT rather than ASSERT, because a fatal assertion can only return from a function that
  // returns void.
  EXPECT_TRUE(
      convert::bind_strides(table, source.y_stride, source.u_stride, source.v_stride, kernel));
  Panorama out(table.width, table.height);
  // Rows are counted in pairs, one chroma row to two luma rows, so height / 2 covers the whole
  // panorama.
  convert::remap_rows(table, source, out.target(), 0, table.height / 2);
  return out;
}

// Luma is judged by how far it is off, since it is interpolated and may round differently; chroma
// is copied from the nearest sample, so it is only counted as equal or not.
struct Difference {
  int largest_luma = 0;
  double mean_luma = 0;
  long chroma_differing = 0;
};

// Both panoramas must have the same size: the loops run over the size of a and index b with it.
Difference compare(const Panorama& a, const Panorama& b) {
  Difference d;
  double sum = 0;
  for (std::size_t i = 0; i < a.luma(); ++i) {
    const int diff = std::abs(static_cast<int>(a.planes[i]) - static_cast<int>(b.planes[i]));
    d.largest_luma = std::max(d.largest_luma, diff);
    sum += diff;
  }
  d.mean_luma = sum / static_cast<double>(a.luma());
  // The U and V planes follow the luma directly, so one loop counts the differences of both.
  for (std::size_t i = a.luma(); i < a.planes.size(); ++i)
    if (a.planes[i] != b.planes[i]) ++d.chroma_differing;
  return d;
}

// The panorama a table's positions describe (before it is bound), read
// straight off them one sample at a time: bilinear luma with the 8-bit
// weights, nearest chroma, the cross-fades, black (luma 0, chroma 128)
// where no lens sees. shift moves every read that many pixels to the right
// (kept inside the frame), as a misplaced table would.
Panorama panorama_of_positions(const convert::RemapTable& table, const StridedFrame& frame,
                               int shift = 0) {
  // The expected bytes come from the table's lists alone, without the bound reads the kernels use.
  // A position packs the column in its low 16 bits and the row in the high 16: 0x00050010 is row
  // 5, column 16.
  const stitch::Yuv420View in = frame.view();
  const auto luma = [&](std::uint32_t at, std::uint16_t weights) {
    // Bilinear reading also takes the sample to the right, so the column stops at width - 2: in a
    // 1280-wide frame a shifted read uses at most columns 1278 and 1279.
    const int x = std::min(static_cast<int>(at & 0xFFFF) + shift, table.source_width - 2);
    const std::uint8_t* p = in.y + static_cast<std::ptrdiff_t>(at >> 16) * in.y_stride + x;
    // The low byte weighs the right column and the high byte the lower row, each out of 256. The
    // largest weight is 255, so the right or lower neighbour is never taken whole.
    const int fx = weights & 0xFF;
    const int fy = weights >> 8;
    const int top = p[0] * (256 - fx) + p[1] * fx;
    const int bottom = p[in.y_stride] * (256 - fx) + p[in.y_stride + 1] * fx;
    // The sum is scaled by 256 twice, and 32768 is half of 65536, so the shift rounds to nearest.
    // With 100 and 200 above, 50 and 50 below, fx 64 and fy 128: top is 32000, bottom 12800, and
    // the result is 5767168 >> 16 = 88, from an exact 87.5.
    return static_cast<std::uint8_t>((top * 256 + (bottom - top) * fy + 32768) >> 16);
  };
  const auto chroma = [&](const std::uint8_t* plane, std::uint32_t at) {
    // Only one sample is read here, so the last chroma column itself is allowed, unlike in luma.
    const int x = std::min(static_cast<int>(at & 0xFFFF) + shift, table.source_width / 2 - 1);
    // The U stride serves both planes: StridedFrame gives them the same one, and bind_strides
    // refuses strides that differ.
    return plane[static_cast<std::ptrdiff_t>(at >> 16) * in.u_stride + x];
  };
  Panorama out(table.width, table.height);
  const stitch::Yuv420Target target = out.target();
  // kBlack is a marker and not a position, so it is tested before anything is read; taken as a
  // position it would point to no real sample.
  for (std::size_t i = 0; i < out.luma(); ++i)
    target.y[i] = table.luma_at[i] == convert::RemapTable::kBlack
                      ? 0
                      : luma(table.luma_at[i], table.luma_weights[i]);
  // U and V share one list of positions, so a chroma sample is black in both planes or in neither.
  for (std::size_t i = 0; i < table.chroma_at.size(); ++i) {
    const bool black = table.chroma_at[i] == convert::RemapTable::kBlack;
    target.u[i] = black ? 128 : chroma(in.u, table.chroma_at[i]);
    target.v[i] = black ? 128 : chroma(in.v, table.chroma_at[i]);
  }
  // The fades come after the main pass because each one mixes a second read into the sample
  // already there. Only the samples listed in index are touched; t and width set the share of each
  // read.
  const convert::RemapTable::Fades& fades = table.luma_fades;
  for (std::size_t f = 0; f < fades.index.size(); ++f) {
    std::uint8_t& sample = target.y[fades.index[f]];
    sample = stitch::cross_fade(sample, luma(fades.at[f], fades.weights[f]), fades.t[f],
                                fades.width[f]);
  }
  // One chroma fade entry serves U and V alike: the same index, position and weight, read from
  // each plane in turn.
  const convert::RemapTable::Fades& chroma_fades = table.chroma_fades;
  for (std::size_t f = 0; f < chroma_fades.index.size(); ++f) {
    const std::size_t i = chroma_fades.index[f];
    target.u[i] = stitch::cross_fade(target.u[i], chroma(in.u, chroma_fades.at[f]),
                                     chroma_fades.t[f], chroma_fades.width[f]);
    target.v[i] = stitch::cross_fade(target.v[i], chroma(in.v, chroma_fades.at[f]),
                                     chroma_fades.t[f], chroma_fades.width[f]);
  }
  return out;
}

// Counts over luma and chroma together; the two panoramas must be of equal size.
std::size_t bytes_differing(const Panorama& a, const Panorama& b) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < a.planes.size(); ++i) count += a.planes[i] != b.planes[i] ? 1 : 0;
  return count;
}

// The share of runs the window kernel reads from windows: were it small,
// the comparisons would mostly test the gathered runs.
double windowed_share(const convert::WindowRuns& runs) {
  // A negative corner marks a run that does not fit a window and is gathered in another way.
  const auto windowed = std::count_if(runs.corner.begin(), runs.corner.end(),
                                      [](std::int32_t corner) { return corner >= 0; });
  return static_cast<double>(windowed) / static_cast<double>(runs.corner.size());
}

// Needs a table that was bound before, because it takes the strides from the table's own reads. It
// binds again for the window kernel, since the kernel tried last may have been another, and leaves
// the table bound that way.
void expect_runs_in_windows(convert::RemapTable& table, const char* what) {
  ASSERT_TRUE(convert::bind_strides(table, table.luma_reads.stride, table.chroma_reads.stride,
                                    table.chroma_reads.stride, convert::RemapKernel::kWindows));
  const double luma = windowed_share(table.luma_reads.windows);
  const double chroma = windowed_share(table.chroma_reads.windows);
  std::printf("%s: %.1f %% of luma runs and %.1f %% of chroma runs read from windows\n", what,
              100 * luma, 100 * chroma);
  // At least a fifth of the runs must come from windows. A table without runs fails as well, as 0
  // / 0 is not greater than 0.2.
  EXPECT_GT(luma, 0.2) << what;
  EXPECT_GT(chroma, 0.2) << what;
}

// kFastest leaves the choice of reads to bind_strides, while the other three ask for one kind; the
// names only label failures.
constexpr std::pair<convert::RemapKernel, const char*> kKernels[] = {
    {convert::RemapKernel::kFastest, "fastest"},
    {convert::RemapKernel::kWindows, "windows"},
    {convert::RemapKernel::kEightLanes, "eight lanes"},
    {convert::RemapKernel::kPortable, "portable"}};

// Every kernel against the table's positions: the same bytes exactly, for
// tight and padded strides (bound one after the other), while reading one
// pixel off changes a large share of them.
void expect_kernels_give_the_positions(const convert::RemapTable& built, const Yuv420Frame& frame,
                                       const char* what) {
  // Binding changes a table, so the kernels work on a copy, while the expected panorama is read
  // from the unbound original.
  convert::RemapTable table = built;
  // The same copy is bound first for packed rows and then for padded ones, so offsets left over
  // from the first strides would show in the second round.
  for (int pad : {0, 36}) {
    const StridedFrame source = strided(frame, pad);
    const Panorama expected = panorama_of_positions(built, source);
    // Shows that the picture has enough detail to give a wrong position away: on a flat picture a
    // misplaced read would return the same bytes and the exact comparisons below would prove
    // little.
    const std::size_t shifted = bytes_differing(panorama_of_positions(built, source, 1), expected);
    std::printf("%s, pad %d: one pixel off changes %zu of %zu bytes\n", what, pad, shifted,
                expected.planes.size());
    // For a 1280 x 640 panorama of 1228800 bytes, more than 122880 must change.
    EXPECT_GT(shifted, expected.planes.size() / 10) << what << ", pad " << pad;
    for (const auto& [kernel, name] : kKernels)
      EXPECT_EQ(bytes_differing(remap(table, source, kernel), expected), 0u)
          << what << ", pad " << pad << ", " << name;
    // Asked only where window reads are available; elsewhere the share of windowed runs says
    // nothing about what was tested.
    if (convert::has_window_reads()) expect_runs_in_windows(table, what);
  }
}

// The parameter is the camera's orientation in degrees, cast directly to PhotoOrientation, so each
// test below runs once for each way of holding the camera.
class TableHeldEachWay : public testing::TestWithParam<int> {
 protected:
  stitch::PhotoOrientation orientation() const {
    return static_cast<stitch::PhotoOrientation>(GetParam());
  }
};

// Builds the table and the photo stitcher from the same calibration, sizes and orientation, gives
// both the same frame, and compares the panoramas.
TEST_P(TableHeldEachWay, DualLensTableGivesThePhotoStitchersPanorama) {
  const std::string video = media("dual_still_1280x640.mp4");
  stitch::CameraCalibration calibration;
  ASSERT_TRUE(
      stitch::read_camera_calibration(video.c_str(), stitch::CarrierKind::kMp4, calibration));
  // Type 2 is what makes calibration.dual the part to use; the single-lens tests use
  // calibration.single.
  ASSERT_EQ(calibration.camera_type, 2);
  const Yuv420Frame frame = decode_frame(video, 1280, 640, 0);
  convert::RemapTable table;
  ASSERT_TRUE(convert::build_dual_lens_table(calibration.dual, 1280, 640, 1280, 640,
                                             orientation(), table));
  // The photo stitcher with its own grid, as the table reads it.
  const stitch::DualLensStitcherPtr stitcher(stitch::create_dual_lens_stitcher(
      &calibration.dual, 1280, 640, 1280, 640, orientation(),
      stitch::DualLensStitcherOptions{stitch::kPhotoGridSpacing, 1}));
  ASSERT_TRUE(stitcher);
  // The reference is stitched again for each pad from the same strided view, so both sides read
  // identical memory.
  for (int pad : {0, 40}) {
    const StridedFrame source = strided(frame, pad);
    Panorama reference(1280, 640);
    ASSERT_TRUE(stitch::stitch_dual_lens_planes(stitcher.get(), source.view(), reference.target()));
    const Panorama fast = remap(table, source, convert::RemapKernel::kFastest);
    const Panorama portable = remap(table, source, convert::RemapKernel::kPortable);
    // The two kernels must agree byte for byte; the tolerance below is only for the table's
    // coarser weights against the stitcher's.
    EXPECT_EQ(fast.planes, portable.planes) << "pad " << pad;
    const Difference d = compare(fast, reference);
    std::printf("dual-lens, pad %d: luma within %d of the stitcher's (mean %.3f)\n", pad,
                d.largest_luma, d.mean_luma);
    // With no sample off by more than 1, a mean below 0.02 means that fewer than 16384 of the
    // 819200 luma samples differ at all.
    EXPECT_LE(d.largest_luma, 1) << "pad " << pad;
    EXPECT_LT(d.mean_luma, 0.02) << "pad " << pad;
    EXPECT_EQ(d.chroma_differing, 0) << "pad " << pad;
  }
}

// Here the reference is the photo path's two steps, a fixed-point map and a remap through it,
// built with the same centre, radius and orientation as the table.
TEST_P(TableHeldEachWay, SingleLensTableGivesThePhotoRemapsPanorama) {
  const std::string video = media("single_still_1280x720.mp4");
  stitch::CameraCalibration calibration;
  ASSERT_TRUE(
      stitch::read_camera_calibration(video.c_str(), stitch::CarrierKind::kMp4, calibration));
  ASSERT_EQ(calibration.camera_type, 1);
  const stitch::SingleLensFrameGeometry lens =
      stitch::single_lens_frame_geometry(calibration.single, 1280, 720);
  // Both builders take a whole radius, so it is cut to an integer once and shared. At 360, half of
  // the frame's 720 rows, the lens circle can reach the frame's edge, where the last row and
  // column matter.
  const int radius = static_cast<int>(lens.radius);
  EXPECT_EQ(radius, 360);
  const Yuv420Frame frame = decode_frame(video, 1280, 720, 0);
  convert::RemapTable table;
  ASSERT_TRUE(convert::build_single_lens_table(1280, 720, lens.centre_x, lens.centre_y, radius,
                                               1280, 640, orientation(), table));
  // One map point for each panorama pixel.
  std::vector<stitch::FixedMapPoint> map(1280u * 640u);
  ASSERT_TRUE(stitch::build_single_lens_photo_map(1280, 720, lens.centre_x, lens.centre_y, radius,
                                                  map.data(), 1280, 640, orientation()));
  Panorama reference(1280, 640);
  // The photo remap reads the packed frame itself, so one reference serves both pads: padding must
  // not alter the table's result.
  ASSERT_TRUE(stitch::remap_single_lens_photo(frame.planes.data(), 1280, 720,
                                              reference.planes.data(), 1280, 640, map.data()));
  for (int pad : {0, 24}) {
    const StridedFrame source = strided(frame, pad);
    const Panorama fast = remap(table, source, convert::RemapKernel::kFastest);
    EXPECT_EQ(fast.planes, remap(table, source, convert::RemapKernel::kPortable).planes);
    // The same weights; only a tap on the frame's last row or column differs
    // (all but 1/256 of the edge pixel instead of all of it).
    const Difference d = compare(fast, reference);
    EXPECT_LE(d.largest_luma, 1) << "pad " << pad;
    EXPECT_EQ(d.chroma_differing, 0) << "pad " << pad;
  }
}

// Turned, the table is made from the turned photo map: it gives the turned
// photo remap's panorama as the unturned table gives the unturned one, and
// no turn gives exactly the unturned table.
TEST_P(TableHeldEachWay, TurnedSingleLensTableGivesTheTurnedPhotoRemapsPanorama) {
  const std::string video = media("single_still_1280x720.mp4");
  stitch::CameraCalibration calibration;
  ASSERT_TRUE(
      stitch::read_camera_calibration(video.c_str(), stitch::CarrierKind::kMp4, calibration));
  const stitch::SingleLensFrameGeometry lens =
      stitch::single_lens_frame_geometry(calibration.single, 1280, 720);
  const int radius = static_cast<int>(lens.radius);
  const Yuv420Frame frame = decode_frame(video, 1280, 720, 0);
  // All three angles are set and differ, so an angle that is swapped, dropped or given the wrong
  // sign changes the panorama.
  const stitch::ViewAngles orient{30, -12, 7};
  convert::RemapTable table;
  ASSERT_TRUE(convert::build_single_lens_table(1280, 720, lens.centre_x, lens.centre_y, radius,
                                               1280, 640, orientation(), orient, table));
  std::vector<stitch::FixedMapPoint> map(1280u * 640u);
  ASSERT_TRUE(stitch::build_single_lens_photo_map(1280, 720, lens.centre_x, lens.centre_y, radius,
                                                  map.data(), 1280, 640, orientation(), orient));
  Panorama reference(1280, 640);
  ASSERT_TRUE(stitch::remap_single_lens_photo(frame.planes.data(), 1280, 720,
                                              reference.planes.data(), 1280, 640, map.data()));
  const StridedFrame source = strided(frame, 24);
  const Panorama fast = remap(table, source, convert::RemapKernel::kFastest);
  EXPECT_EQ(fast.planes, remap(table, source, convert::RemapKernel::kPortable).planes);
  const Difference d = compare(fast, reference);
  EXPECT_LE(d.largest_luma, 1);
  EXPECT_EQ(d.chroma_differing, 0);

  // Neither table is bound, so this compares what the builders produce: an all-zero turn must take
  // the same reads as the call without a turn. Chroma has no weights to compare, as it is read
  // from the nearest sample.
  convert::RemapTable unturned, zero;
  ASSERT_TRUE(convert::build_single_lens_table(1280, 720, lens.centre_x, lens.centre_y, radius,
                                               1280, 640, orientation(), unturned));
  ASSERT_TRUE(convert::build_single_lens_table(1280, 720, lens.centre_x, lens.centre_y, radius,
                                               1280, 640, orientation(), stitch::ViewAngles{},
                                               zero));
  EXPECT_TRUE(zero.luma_at == unturned.luma_at);
  EXPECT_TRUE(zero.luma_weights == unturned.luma_weights);
  EXPECT_TRUE(zero.chroma_at == unturned.chroma_at);
}

// Unlike the comparisons with the photo stitchers, this one allows no difference at all: the
// kernels are held to the table's own positions and weights, for dual-lens and single-lens tables.
TEST_P(TableHeldEachWay, KernelsGiveExactlyWhatThePositionsSay) {
  const std::string dual = media("dual_still_1280x640.mp4");
  stitch::CameraCalibration calibration;
  ASSERT_TRUE(
      stitch::read_camera_calibration(dual.c_str(), stitch::CarrierKind::kMp4, calibration));
  convert::RemapTable table;
  ASSERT_TRUE(convert::build_dual_lens_table(calibration.dual, 1280, 640, 1280, 640, orientation(),
                                             table));
  // Without fades in both lists the cross-fade step of the kernels would pass untested.
  EXPECT_GT(table.luma_fades.index.size(), 0u);
  EXPECT_GT(table.chroma_fades.index.size(), 0u);
  expect_kernels_give_the_positions(table, decode_frame(dual, 1280, 640, 0), "dual-lens");
  if (convert::has_window_reads()) {
    // Held upright, nearly every run of a dual-lens camera fits a window; held
    // on its side, half do, and eight lanes are faster.
    ASSERT_TRUE(convert::bind_strides(table, 1280, 640, 640, convert::RemapKernel::kFastest));
    // After binding for the fastest kernel, 0 and 180 degrees must have chosen windows, and 90 and
    // 270 must not.
    EXPECT_EQ(table.read_in_windows, GetParam() % 180 == 0);
  }

  const std::string single = media("single_still_1280x720.mp4");
  ASSERT_TRUE(
      stitch::read_camera_calibration(single.c_str(), stitch::CarrierKind::kMp4, calibration));
  const stitch::SingleLensFrameGeometry lens =
      stitch::single_lens_frame_geometry(calibration.single, 1280, 720);
  ASSERT_TRUE(convert::build_single_lens_table(1280, 720, lens.centre_x, lens.centre_y,
                                               static_cast<int>(lens.radius), 1280, 640,
                                               orientation(), table));
  const Yuv420Frame single_frame = decode_frame(single, 1280, 720, 0);
  expect_kernels_give_the_positions(table, single_frame, "single-lens");
  // Rows that end in a short run (1288 and 644 are not multiples of 16).
  ASSERT_TRUE(convert::build_single_lens_table(1280, 720, lens.centre_x, lens.centre_y,
                                               static_cast<int>(lens.radius), 1288, 644,
                                               orientation(), table));
  // With runs of 16, a luma row of 1288 is 80 full runs and 8 samples, and a chroma row of 644 is
  // 40 full runs and 4 samples, so the handling of a partial run is used in both planes.
  expect_kernels_give_the_positions(table, single_frame, "single-lens, short last runs");
}

// Turned, the table is made from the same turned reads as the photo
// stitcher: the same panorama up to the rounding of the 8-bit weights, its
// cross-fades (of any lens-2 weight) read alike by every kernel.
TEST_P(TableHeldEachWay, TurnedDualLensTableGivesTheTurnedPhotoStitchersPanorama) {
  const std::string video = media("dual_still_1280x640.mp4");
  stitch::CameraCalibration calibration;
  ASSERT_TRUE(
      stitch::read_camera_calibration(video.c_str(), stitch::CarrierKind::kMp4, calibration));
  const Yuv420Frame frame = decode_frame(video, 1280, 640, 0);
  // One turn about all axes together, then three about a single axis each, so a failure in one
  // angle can be told from a failure in how they combine.
  for (const stitch::ViewAngles turn :
       {stitch::ViewAngles{30, -12, 7}, stitch::ViewAngles{0, 0, 10}, stitch::ViewAngles{120, 0, 0},
        stitch::ViewAngles{0, -15, 0}}) {
    const std::string what = "turned " + stitch::view_angles_text(turn);
    convert::RemapTable table;
    ASSERT_TRUE(convert::build_dual_lens_table(calibration.dual, 1280, 640, 1280, 640,
                                               orientation(), turn, table));
    stitch::DualLensStitcherOptions options{stitch::kPhotoGridSpacing, 1};
    // The stitcher must get the same turn as the table; left at its default it would produce the
    // unturned panorama.
    options.orient = turn;
    const stitch::DualLensStitcherPtr stitcher(stitch::create_dual_lens_stitcher(
        &calibration.dual, 1280, 640, 1280, 640, orientation(), options));
    ASSERT_TRUE(stitcher);
    const StridedFrame source = strided(frame, 40);
    Panorama reference(1280, 640);
    ASSERT_TRUE(stitch::stitch_dual_lens_planes(stitcher.get(), source.view(), reference.target()));
    const Panorama fast = remap(table, source, convert::RemapKernel::kFastest);
    const Difference d = compare(fast, reference);
    std::printf("%s: luma within %d of the turned stitcher's (mean %.3f), %ld chroma differ, "
                "%zu luma fades\n",
                what.c_str(), d.largest_luma, d.mean_luma, d.chroma_differing,
                table.luma_fades.index.size());
    EXPECT_LE(d.largest_luma, 1) << what;
    EXPECT_LT(d.mean_luma, 0.02) << what;
    EXPECT_EQ(d.chroma_differing, 0) << what;
    // A turn moves the seam between the lenses across the panorama but must not lose it, so some
    // samples are still cross-faded.
    EXPECT_GT(table.luma_fades.index.size(), 0u) << what;
    // Only the first turn has roll 7, so the exact comparison of every kernel runs once for each
    // orientation.
    if (turn.roll == 7) {
      // Built afresh because remap has already bound the other table, and the expected panorama is
      // to be read from positions that are not yet bound.
      convert::RemapTable unbound;
      ASSERT_TRUE(convert::build_dual_lens_table(calibration.dual, 1280, 640, 1280, 640,
                                                 orientation(), turn, unbound));
      expect_kernels_give_the_positions(unbound, frame, what.c_str());
    }
  }
}

// The suffix gives names such as degrees_90; GoogleTest accepts only letters, digits and
// underscores there.
INSTANTIATE_TEST_SUITE_P(Orientations, TableHeldEachWay, testing::Values(0, 90, 180, 270),
                         [](const testing::TestParamInfo<int>& test) {
                           return "degrees_" + std::to_string(test.param);
                         });

// Refusal is a false return that the caller must check, both when binding strides and when
// building a table.
TEST(RemapTable, RefusesStridesItCannotRead) {
  const std::string video = media("dual_640x320.mp4");
  stitch::CameraCalibration calibration;
  ASSERT_TRUE(
      stitch::read_camera_calibration(video.c_str(), stitch::CarrierKind::kMp4, calibration));
  convert::RemapTable table;
  ASSERT_TRUE(convert::build_dual_lens_table(calibration.dual, 640, 320, 640, 320,
                                             stitch::PhotoOrientation::kDegrees0, table));
  EXPECT_FALSE(convert::bind_strides(table, 639, 320, 320)) << "luma rows shorter than the frame";
  // Chroma has one list of positions for U and V, and so needs one stride for both.
  EXPECT_FALSE(convert::bind_strides(table, 640, 320, 336)) << "U and V strides differ";
  // At a stride of 2^30 the third row already begins at 2^31, one more than a signed 32-bit offset
  // can hold.
  EXPECT_FALSE(convert::bind_strides(table, 1LL << 30, 320, 320)) << "offsets past 31 bits";
  // The same table is accepted after three refusals, so a failed binding does not spoil it for the
  // next one.
  EXPECT_TRUE(convert::bind_strides(table, 640, 320, 320));
  // Sizes the photo stitcher refuses, the table refuses too.
  EXPECT_FALSE(convert::build_dual_lens_table(calibration.dual, 640, 300, 640, 320,
                                              stitch::PhotoOrientation::kDegrees0, table));
  // The cast yields an orientation that is none of the four quarter turns, which the builder has
  // to detect by itself.
  EXPECT_FALSE(convert::build_dual_lens_table(calibration.dual, 640, 320, 640, 320,
                                              static_cast<stitch::PhotoOrientation>(45), table));
}

}  // namespace
