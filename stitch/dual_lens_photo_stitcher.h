#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "stitch/dual_lens_photo_grids.h"
#include "stitch/lens_calibration.h"
#include "stitch/photo_orientation.h"
#include "stitch/view_rotation.h"
#include "stitch/yuv_planes.h"

// The panorama of a dual-lens photo (camera type 2): the two fisheye images
// side by side in the source become one equirectangular image of twice as
// many columns as rows, joined by linear cross-fades where the lenses
// overlap. Planar YUV 4:2:0 in and out. The stitcher keeps only a coarse
// grid of each lens's map, so creating it costs a few per cent of the exact
// maps' trigonometry and its memory is small next to the images; it reads
// the source in place and writes every output byte once, on two threads.
namespace stitch {

struct DualLensPhotoStitcher;

struct DualLensStitcherOptions {
  // Strip pixels between the grid nodes where the exact map is evaluated.
  // 1 evaluates it everywhere (slow; for checking).
  int grid_spacing = kPhotoGridSpacing;
  // 1 or 2; 0 uses two when the machine has two cores.
  int threads = 0;
  // A turn of the panorama after the orientation: the output pixel looking
  // in direction e shows what the unturned panorama shows in direction
  // view_rotation(orient) e. All zero: the unturned stitch.
  ViewAngles orient{};
};

// A stitcher for sources of source_width x source_height and panoramas of
// output_width x output_height (the photo job passes W x W / 2 for both).
// Heights may be odd (chroma rows rounded up, as yuv_planes.h lays them out).
// nullptr for: no calibration, a source or panorama whose width is not twice
// its height or is wider than 65535, an orientation outside the four, a
// curve selector other than 0, 1 or 2, more than 50 seam entries, a field of
// view outside (0, 360] degrees, strips narrower than 2 pixels, options out
// of range, or memory running out.
DualLensPhotoStitcher* create_dual_lens_stitcher(const DualLensCalibration* calibration,
                                                 int source_width, int source_height,
                                                 int output_width, int output_height,
                                                 PhotoOrientation orientation);
DualLensPhotoStitcher* create_dual_lens_stitcher(const DualLensCalibration* calibration,
                                                 int source_width, int source_height,
                                                 int output_width, int output_height,
                                                 PhotoOrientation orientation,
                                                 const DualLensStitcherOptions& options);

// Stitches source (packed planar YUV 4:2:0, source size) into output (packed
// planar YUV 4:2:0 of yuv420_size(output_width, output_height) bytes), writing
// every byte. false, and nothing written, for a null argument. A stitcher
// serves one call at a time (it keeps its row buffers); it may stitch any
// number of frames.
bool stitch_dual_lens_frame(DualLensPhotoStitcher* stitcher, const std::uint8_t* source,
                            std::uint8_t* output);

// The same for planes with their own row strides (a video decoder's frames).
// false, and nothing written, for a null plane or a stride shorter than its
// plane's width or so long that a plane spans more than 2^31 bytes.
bool stitch_dual_lens_planes(DualLensPhotoStitcher* stitcher, const Yuv420View& source,
                             const Yuv420Target& output);

// Only the output rows [first_row, first_row + rows) (both even, or rows odd
// for a band that ends on an odd-height panorama's last row; chroma rows
// first_row / 2 on), on the calling thread alone: for a caller that hands
// finished bands to an encoder while the next ones are made. The same
// bytes as those rows of a whole-frame call. false, and nothing written,
// for the reasons above or rows outside the panorama.
bool stitch_dual_lens_rows(DualLensPhotoStitcher* stitcher, const Yuv420View& source,
                           const Yuv420Target& output, int first_row, int rows);

// How many source rows, from the top, output rows [first_row, first_row +
// rows) read (luma and chroma): a caller that decodes the source top down
// may stitch those rows as soon as that many are decoded. 0 for a null
// stitcher or rows outside the panorama.
int dual_lens_source_rows_read(const DualLensPhotoStitcher* stitcher, int first_row, int rows);

// Frees the stitcher; nullptr is accepted.
void destroy_dual_lens_stitcher(DualLensPhotoStitcher* stitcher);

// Bytes the stitcher holds (its grids, tables and row buffers).
std::size_t dual_lens_stitcher_memory(const DualLensPhotoStitcher* stitcher);

struct DualLensStitcherDeleter {
  void operator()(DualLensPhotoStitcher* stitcher) const { destroy_dual_lens_stitcher(stitcher); }
};
using DualLensStitcherPtr = std::unique_ptr<DualLensPhotoStitcher, DualLensStitcherDeleter>;

}  // namespace stitch
