#include "libconvert/frame_stitcher.h"

#include <new>

#include "stitch/map_math.h"
#include "stitch/photo_orientation.h"
#include "stitch/result_codes.h"
#include "stitch/single_lens_map.h"

namespace convert {
namespace {

// The widest frame taken: 16384 (beyond 16K video); positions in the remap
// table have 16 bits a side.
constexpr int kMaxSide = 16384;

bool valid_frame(int width, int height) {
  return width >= 2 && height >= 2 && width <= kMaxSide && height <= kMaxSide;
}

bool build_table(const stitch::CameraCalibration& calibration, int width, int height,
                 int output_width, int output_height, stitch::PhotoOrientation orientation,
                 const stitch::ViewAngles& orient, RemapTable& table) {
  if (calibration.camera_type == stitch::kCameraDualLens) {
    // Both lens images side by side: the panorama has the frame's own size.
    return output_width == width && output_height == height &&
           build_dual_lens_table(calibration.dual, width, height, width, height, orientation,
                                 orient, table);
  }
  const stitch::SingleLensFrameGeometry lens =
      stitch::single_lens_frame_geometry(calibration.single, width, height);
  // The photo map takes the radius in whole pixels, and reads whole 2 x 2
  // blocks: an odd last row or column of the frame is left out.
  return build_single_lens_table(width & ~1, height & ~1, lens.centre_x, lens.centre_y,
                                 stitch::truncate_to_int(static_cast<double>(lens.radius)),
                                 output_width, output_height, orientation, orient, table);
}

}  // namespace

int panorama_width(int source_width) {
  const int even = source_width + (source_width & 1);
  return (even / 2) % 2 == 0 ? even : even + 2;
}

FrameStitcher::Status FrameStitcher::create(const stitch::CameraCalibration& calibration,
                                            int width, int height, int rotation,
                                            std::unique_ptr<FrameStitcher>& stitcher) {
  return create(calibration, width, height, rotation, stitch::ViewAngles{}, stitcher);
}

FrameStitcher::Status FrameStitcher::create(const stitch::CameraCalibration& calibration,
                                            int width, int height, int rotation,
                                            const stitch::ViewAngles& orient,
                                            std::unique_ptr<FrameStitcher>& stitcher) {
  if (!stitch::is_photo_orientation(rotation) || !valid_frame(width, height))
    return Status::kUnsupportedFrame;
  std::unique_ptr<FrameStitcher> made(new (std::nothrow) FrameStitcher);
  if (!made) return Status::kNoMemory;
  made->output_width_ = panorama_width(width);
  made->output_height_ = made->output_width_ / 2;
  try {
    if (!build_table(calibration, width, height, made->output_width_, made->output_height_,
                     static_cast<stitch::PhotoOrientation>(rotation), orient, made->table_))
      return Status::kUnsupportedFrame;
  } catch (const std::bad_alloc&) {
    return Status::kNoMemory;
  }
  stitcher = std::move(made);
  return Status::kOk;
}

FrameStitcher::~FrameStitcher() = default;

bool FrameStitcher::stitch(const stitch::Yuv420View& source,
                           const stitch::Yuv420Target& output) {
  if (source.y == nullptr || source.u == nullptr || source.v == nullptr || output.y == nullptr ||
      output.u == nullptr || output.v == nullptr)
    return false;
  // Decoders keep their strides for a stream: the offsets are worked out once.
  if (!bound_to(table_, source)) {
    try {
      if (!bind_strides(table_, source.y_stride, source.u_stride, source.v_stride)) return false;
    } catch (const std::bad_alloc&) {
      return false;
    }
  }
  remap_rows(table_, source, output, 0, output_height_ / 2);
  return true;
}

}  // namespace convert
