/*
 * Turns decoded frames into reference-counted panorama frames whose memory comes from a pool. The
 * stitcher is built first because its output size sets the size of the pool's buffers. Each stitch
 * then takes one buffer, lays three planes out in it and has the stitcher write straight into
 * them. A buffer returns to the pool when the last reference to its frame goes, so the number
 * allocated follows how many panoramas are held at once.
 */
#include "libconvert/panorama_frames.h"

#include <new>

#include "stitch/yuv_planes.h"

extern "C" {
#include <libavutil/buffer.h>
}

namespace convert {

Result PanoramaFrames::create(const stitch::CameraCalibration& calibration, int width,
                              int height, int rotation, const stitch::ViewAngles& orient,
                              std::unique_ptr<PanoramaFrames>& made) {
  std::unique_ptr<PanoramaFrames> frames(new (std::nothrow) PanoramaFrames);
  if (!frames) return Result::kNoMemory;
  // A status added to the enum needs its own case, or it would run on to the pool as if the
  // stitcher existed.
  switch (FrameStitcher::create(calibration, width, height, rotation, orient, frames->stitcher_)) {
    case FrameStitcher::Status::kOk:
      break;
    case FrameStitcher::Status::kNoMemory:
      return Result::kNoMemory;
    case FrameStitcher::Status::kUnsupportedFrame:
      return Result::kUnsupportedFrame;
  }
  frames->buffers_.reset(av_buffer_pool_init(
      stitch::yuv420_size(frames->width(), frames->height()) + AV_INPUT_BUFFER_PADDING_SIZE,
      av_buffer_alloc));
  if (!frames->buffers_) return Result::kNoMemory;
  made = std::move(frames);
  return Result::kOk;
}

// Panoramas still held elsewhere stay valid: FFmpeg frees a pool only after its last buffer has
// come back.
PanoramaFrames::~PanoramaFrames() = default;

Result PanoramaFrames::stitch(const AVFrame* frame, FramePtr& panorama) {
  const int width = this->width();
  const int height = this->height();
  panorama.reset(av_frame_alloc());
  if (!panorama) return Result::kNoMemory;
  // The buffer is not cleared and may hold an earlier panorama.
  panorama->buf[0] = av_buffer_pool_get(buffers_.get());
  if (panorama->buf[0] == nullptr) return Result::kNoMemory;
  const stitch::Yuv420Target planes = stitch::packed_yuv420(panorama->buf[0]->data, width, height);
  panorama->data[0] = planes.y;
  panorama->data[1] = planes.u;
  panorama->data[2] = planes.v;
  // These strides must match the packed layout: a width of 3840 gives 3840, 1920 and 1920.
  panorama->linesize[0] = width;
  panorama->linesize[1] = width / 2;
  panorama->linesize[2] = width / 2;
  panorama->format = AV_PIX_FMT_YUV420P;
  panorama->width = width;
  panorama->height = height;
  // The decoder's frame is read in place, padding and all.
  const stitch::Yuv420View source{frame->data[0],     frame->data[1],     frame->data[2],
                                  frame->linesize[0], frame->linesize[1], frame->linesize[2]};
  // On failure panorama still holds the unfinished frame. Timestamps are not copied from the
  // source on success either.
  return stitcher_->stitch(source, planes) ? Result::kOk : Result::kUnsupportedFrame;
}

}  // namespace convert
