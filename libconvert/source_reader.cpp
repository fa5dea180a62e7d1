#include "libconvert/source_reader.h"

#include <algorithm>
#include <exception>

extern "C" {
#include <libavutil/mathematics.h>
}

namespace convert {
namespace {

// How far short of its indexed length a video may end without counting as
// cut off (decoders may drop a damaged last frame or two).
constexpr std::int64_t kEndSlackUs = 500'000;

bool is_run_format(const AVFrame* frame, int width, int height) {
  return (frame->format == AV_PIX_FMT_YUV420P || frame->format == AV_PIX_FMT_YUVJ420P) &&
         frame->width == width && frame->height == height;
}

}  // namespace

SourceReader::SourceReader(MediaInput& input, AudioTrack& audio, FrameQueue& queue,
                           HaltSignal& halt, const ReadRange& range, int width, int height,
                           PanoramaFrames* panoramas)
    : input_(input),
      audio_(audio),
      queue_(queue),
      halt_(halt),
      range_(range),
      width_(width),
      height_(height),
      panoramas_(panoramas),
      time_base_(input.video_stream()->time_base) {
  const AVRational rate = input.video_stream()->avg_frame_rate;
  if (rate.num > 0 && rate.den > 0)
    frame_step_ = std::max<std::int64_t>(1, av_rescale_q(1, av_inv_q(rate), time_base_));
}

void SourceReader::run() {
  // Nothing may leave a thread's body.
  try {
    result_ = read_all();
  } catch (const std::exception&) {
    result_ = Result::kNoMemory;
  }
  queue_.close();
  if (result_ != Result::kOk || halt_.raised()) {
    halt_.fail();
    return;
  }
  try {
    result_ = audio_.finish();
  } catch (const std::exception&) {
    result_ = Result::kNoMemory;
  }
  if (result_ != Result::kOk) halt_.fail();
}

bool SourceReader::range_done() const {
  return video_done_ && (!audio_.active() || audio_.past_end());
}

Result SourceReader::read_all() {
  PacketPtr packet(av_packet_alloc());
  if (!packet) return Result::kNoMemory;
  AVFormatContext* format = input_.format.get();
  while (!halt_.raised() && !range_done()) {
    const int read = av_read_frame(format, packet.get());
    if (read == AVERROR_EOF) {
      reached_end_of_file_ = true;
      break;
    }
    if (read < 0) return halt_.raised() ? Result::kOk : Result::kInputRead;
    Result result = Result::kOk;
    if (packet->stream_index == input_.video_index && !video_done_)
      result = decode_video(packet.get());
    else if (packet->stream_index == input_.audio_index)
      result = audio_.handle(packet.get());
    av_packet_unref(packet.get());
    if (result != Result::kOk) return result;
  }
  // The decoder's last frames.
  if (halt_.raised() || video_done_) return Result::kOk;
  if (const Result result = decode_video(nullptr); result != Result::kOk) return result;
  return ended_early() ? Result::kInputRead : Result::kOk;
}

// A file cut short still has the index of its whole length; its frames
// stop well before the index says they should.
bool SourceReader::ended_early() const {
  const AVStream* stream = input_.video_stream();
  if (!reached_end_of_file_ || video_done_ || stream->duration == AV_NOPTS_VALUE ||
      stream->duration <= 0)
    return false;
  const std::int64_t first = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;
  const std::int64_t expected_end = std::min(range_.end_pts, first + stream->duration);
  const std::int64_t slack =
      std::max(2 * frame_step_, av_rescale_q(kEndSlackUs, AV_TIME_BASE_Q, time_base_));
  const std::int64_t last = last_pts_ == AV_NOPTS_VALUE ? first : last_pts_;
  return last + slack < expected_end;
}

Result SourceReader::decode_video(const AVPacket* packet) {
  AVCodecContext* decoder = input_.video_decoder.get();
  const int sent = avcodec_send_packet(decoder, packet);
  // A damaged packet loses its frame; the stream goes on.
  if (sent == AVERROR_INVALIDDATA) return Result::kOk;
  if (sent < 0 && sent != AVERROR_EOF) return Result::kDecoder;
  FramePtr frame(av_frame_alloc());
  if (!frame) return Result::kNoMemory;
  for (;;) {
    const int received = avcodec_receive_frame(decoder, frame.get());
    if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return Result::kOk;
    if (received == AVERROR_INVALIDDATA) continue;
    if (received < 0) return Result::kDecoder;
    ++frames_decoded_;
    const Result result = take_frame(frame.get());
    av_frame_unref(frame.get());
    if (result != Result::kOk || halt_.raised()) return result;
  }
}

// Keeps the frames of the range, one per output frame interval with -r.
Result SourceReader::take_frame(AVFrame* frame) {
  std::int64_t pts = frame->best_effort_timestamp;
  if (pts == AV_NOPTS_VALUE) pts = last_pts_ == AV_NOPTS_VALUE ? range_.start_pts : last_pts_ + frame_step_;
  last_pts_ = pts;
  if (pts < range_.start_pts) return Result::kOk;
  if (pts >= range_.end_pts) {
    video_done_ = true;
    return Result::kOk;
  }
  return queue_frame(frame, pts);
}

Result SourceReader::queue_frame(AVFrame* frame, std::int64_t pts) {
  const std::int64_t offset = pts - range_.start_pts;
  const std::int64_t output_pts =
      range_.rate.num > 0
          ? av_rescale_q_rnd(offset, time_base_, av_inv_q(range_.rate), AV_ROUND_DOWN)
          : offset;
  // Frames that fall into an output slot already filled are dropped; so
  // are timestamps that go backwards in a damaged file.
  if (output_pts <= last_output_pts_) return Result::kOk;
  DecodedFrame decoded;
  if (const Result converted = to_run_format(frame, decoded.frame); converted != Result::kOk)
    return converted;
  if (panoramas_ != nullptr) {
    FramePtr panorama;
    if (const Result stitched = panoramas_->stitch(decoded.frame.get(), panorama);
        stitched != Result::kOk)
      return stitched;
    decoded.frame = std::move(panorama);
  }
  decoded.output_pts = output_pts;
  decoded.position_us = av_rescale_q(offset, time_base_, AV_TIME_BASE_Q);
  last_output_pts_ = output_pts;
  queue_.push(std::move(decoded));
  return Result::kOk;
}

// A new reference to frame when it is already yuv420p at the run's size,
// else a converted copy.
Result SourceReader::to_run_format(AVFrame* frame, FramePtr& out) {
  out.reset(av_frame_alloc());
  if (!out) return Result::kNoMemory;
  if (is_run_format(frame, width_, height_))
    return av_frame_ref(out.get(), frame) < 0 ? Result::kNoMemory : Result::kOk;
  scaler_.reset(sws_getCachedContext(scaler_.release(), frame->width, frame->height,
                                     static_cast<AVPixelFormat>(frame->format), width_, height_,
                                     AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr));
  out->format = AV_PIX_FMT_YUV420P;
  out->width = width_;
  out->height = height_;
  if (!scaler_) return Result::kDecoder;  // a pixel format swscale cannot read
  if (av_frame_get_buffer(out.get(), 0) < 0 || av_frame_copy_props(out.get(), frame) < 0)
    return Result::kNoMemory;
  return sws_scale(scaler_.get(), frame->data, frame->linesize, 0, frame->height, out->data,
                   out->linesize) == height_
             ? Result::kOk
             : Result::kDecoder;
}

}  // namespace convert
