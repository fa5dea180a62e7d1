#pragma once
#include <memory>

#include "libconvert/ffmpeg_handles.h"
#include "libconvert/frame_stitcher.h"
#include "libconvert/result_code.h"

// Decoded camera frames made into panorama frames for the encoder: the
// stitcher writes each into a buffer of a pool, so a run allocates a few
// panoramas and then reuses them. The reader thread stitches as it decodes,
// so that the stitch of one frame overlaps the encoding of the one before
// without a thread of its own taking a core from the encoder.
namespace convert {

class PanoramaFrames {
 public:
  // kOk, kNoMemory or kUnsupportedFrame (see FrameStitcher::create).
  static Result create(const stitch::CameraCalibration& calibration, int width, int height,
                       int rotation, const stitch::ViewAngles& orient,
                       std::unique_ptr<PanoramaFrames>& made);
  ~PanoramaFrames();
  PanoramaFrames(const PanoramaFrames&) = delete;
  PanoramaFrames& operator=(const PanoramaFrames&) = delete;

  int width() const { return stitcher_->output_width(); }
  int height() const { return stitcher_->output_height(); }

  // The panorama of frame (yuv420p of the creation size) as a new yuv420p
  // frame. kNoMemory, or kUnsupportedFrame for strides the stitcher cannot
  // read. One thread at a time.
  Result stitch(const AVFrame* frame, FramePtr& panorama);

 private:
  struct PoolDeleter {
    void operator()(AVBufferPool* pool) const { av_buffer_pool_uninit(&pool); }
  };
  PanoramaFrames() = default;

  std::unique_ptr<FrameStitcher> stitcher_;
  std::unique_ptr<AVBufferPool, PoolDeleter> buffers_;
};

}  // namespace convert
