#pragma once
#include <cstdint>

#include "libconvert/audio_track.h"
#include "libconvert/frame_queue.h"
#include "libconvert/media_input.h"
#include "libconvert/panorama_frames.h"
#include "libconvert/result_code.h"
#include "libconvert/run_control.h"

// The reader thread of a run: demuxes the source, decodes its video (the
// decoder's own frame threads do the work), keeps the frames of the range
// (and of the output rate), converts other pixel formats or sizes to
// yuv420p at the run's size, stitches them when the run makes panoramas,
// and queues them; audio packets of the range go to the audio track on the
// way.
namespace convert {

struct ReadRange {
  std::int64_t start_pts = 0;        // video stream time base, from the file origin
  std::int64_t end_pts = INT64_MAX;  // first excluded timestamp
  AVRational rate{0, 0};             // output frame rate; 0/0 keeps every frame
  std::int64_t range_us = 0;         // length of the range, for progress
};

class SourceReader {
 public:
  SourceReader(MediaInput& input, AudioTrack& audio, FrameQueue& queue, HaltSignal& halt,
               const ReadRange& range, int width, int height, PanoramaFrames* panoramas);

  // The thread's body: reads until the range is done, the source ends or
  // the run halts; closes the queue and finishes the audio on the way out.
  void run();

  // kOk, or kDecoder, kUnsupportedFrame (the stitch), kInputRead (also for a file that ends well before
  // its index says), kNoMemory, kWrite, kEncoder (audio).
  Result result() const { return result_; }
  std::int64_t frames_decoded() const { return frames_decoded_; }

 private:
  Result read_all();
  bool range_done() const;
  bool ended_early() const;
  Result decode_video(const AVPacket* packet);
  Result take_frame(AVFrame* frame);
  Result queue_frame(AVFrame* frame, std::int64_t pts);
  Result to_run_format(AVFrame* frame, FramePtr& out);

  MediaInput& input_;
  AudioTrack& audio_;
  FrameQueue& queue_;
  HaltSignal& halt_;
  const ReadRange range_;
  const int width_;
  const int height_;
  PanoramaFrames* const panoramas_;  // null: frames are queued as decoded
  AVRational time_base_;
  std::int64_t frame_step_ = 1;  // estimated pts distance of frames without one
  std::int64_t last_pts_ = AV_NOPTS_VALUE;
  std::int64_t last_output_pts_ = -1;
  bool video_done_ = false;
  bool reached_end_of_file_ = false;
  std::int64_t frames_decoded_ = 0;
  ScalerPtr scaler_;
  Result result_ = Result::kOk;
};

}  // namespace convert
