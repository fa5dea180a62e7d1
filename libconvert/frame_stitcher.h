#pragma once
#include <cstdint>
#include <memory>

#include "libconvert/remap_table.h"
#include "stitch/calibration_reader.h"
#include "stitch/view_rotation.h"
#include "stitch/yuv_planes.h"

// Turns decoded camera frames into equirectangular panoramas: the
// dual-lens photo stitcher's geometry for camera type 2, the single-lens
// photo map with the video lens geometry for type 1, both made into a remap
// table once per run and applied to every frame on the calling thread (a
// run stitches on its reader thread, beside the decoder's and encoder's).
namespace convert {

// The panorama of a source width: W x W/2 with W rounded up to even and
// to a multiple of four, so both sides are even as 4:2:0 needs.
int panorama_width(int source_width);

class FrameStitcher {
 public:
  enum class Status { kOk, kUnsupportedFrame, kNoMemory };

  // A stitcher for width x height frames of the camera, held at rotation
  // degrees (0, 90, 180, 270), the panorama turned by orient after that (all
  // zero: unturned). Status kUnsupportedFrame for a dual-lens frame that is
  // not 2:1 with a width divisible by four, or a size beyond the stitchers'
  // limits.
  static Status create(const stitch::CameraCalibration& calibration, int width, int height,
                       int rotation, std::unique_ptr<FrameStitcher>& stitcher);
  static Status create(const stitch::CameraCalibration& calibration, int width, int height,
                       int rotation, const stitch::ViewAngles& orient,
                       std::unique_ptr<FrameStitcher>& stitcher);
  ~FrameStitcher();
  FrameStitcher(const FrameStitcher&) = delete;
  FrameStitcher& operator=(const FrameStitcher&) = delete;

  int output_width() const { return output_width_; }
  int output_height() const { return output_height_; }
  // The remap table's memory.
  std::size_t table_bytes() const { return remap_table_bytes(table_); }

  // Stitches one frame (planar 4:2:0 of the creation size, read in place
  // with its strides) into output (planar 4:2:0 of the output size),
  // writing every byte. false for a null plane, U and V strides that
  // differ, or strides whose offsets would pass 31 bits.
  bool stitch(const stitch::Yuv420View& source, const stitch::Yuv420Target& output);

 private:
  FrameStitcher() = default;

  int output_width_ = 0;
  int output_height_ = 0;
  RemapTable table_;
};

}  // namespace convert
