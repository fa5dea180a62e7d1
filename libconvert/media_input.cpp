/*
 * Opens a source with libavformat and prepares its video for decoding, in a fixed order: context
 * with halt callback, container header, stream probing, choice of streams, decoder. Each handle
 * moves into the caller's MediaInput as soon as it exists, so a failure part way leaves that
 * struct partly filled. The two time methods read only stream and container fields and need
 * video_index to be valid.
 */
#include "libconvert/media_input.h"

#include <algorithm>

extern "C" {
#include <libavutil/mathematics.h>
}

namespace convert {
namespace {

constexpr int kMaxFrameSide = 16384;

// FFmpeg polls this during blocking I/O and gives up the operation when it returns 1. A null
// signal gives 0, so nothing interrupts the read.
int interrupt_callback(void* opaque) {
  const auto* halt = static_cast<const HaltSignal*>(opaque);
  return halt != nullptr && halt->raised() ? 1 : 0;
}

Result open_video_decoder(MediaInput& input, const AVCodec* codec) {
  const AVStream* stream = input.video_stream();
  const AVCodecParameters* parameters = stream->codecpar;
  if (parameters->width < 2 || parameters->height < 2 || parameters->width > kMaxFrameSide ||
      parameters->height > kMaxFrameSide)
    return Result::kUnsupportedFrame;
  input.video_decoder.reset(avcodec_alloc_context3(codec));
  if (!input.video_decoder) return Result::kNoMemory;
  AVCodecContext* decoder = input.video_decoder.get();
  if (avcodec_parameters_to_context(decoder, parameters) < 0) return Result::kNoMemory;
  // Packets arrive with timestamps in the stream's time base, which the decoder cannot know by
  // itself.
  decoder->pkt_timebase = stream->time_base;
  // Frame threads keep both cores busy while the stitcher waits for frames.
  decoder->thread_count = 0;
  // Threading has to be set before avcodec_open2. Frame threads hand frames back some packets
  // late, so the decoder must be drained at the end.
  decoder->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
  if (avcodec_open2(decoder, codec, nullptr) < 0) return Result::kDecoder;
  return Result::kOk;
}

}  // namespace

std::int64_t MediaInput::first_timestamp_us() const {
  const AVStream* stream = video_stream();
  if (stream->start_time != AV_NOPTS_VALUE)
    return av_rescale_q(stream->start_time, stream->time_base, AV_TIME_BASE_Q);
  // The container's start is already in microseconds, unlike the stream's: 3000 ticks of 1/90000 s
  // above become 33333.
  return format->start_time == AV_NOPTS_VALUE ? 0 : format->start_time;
}

std::int64_t MediaInput::video_length_us() const {
  const AVStream* stream = video_stream();
  if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
    return av_rescale_q(stream->duration, stream->time_base, AV_TIME_BASE_Q);
  if (format->duration == AV_NOPTS_VALUE || format->duration <= 0) return 0;
  const std::int64_t file_start = format->start_time == AV_NOPTS_VALUE ? 0 : format->start_time;
  // With a file of 10 s starting at 0 and video from 0.5 s, this gives 9.5 s. The clamp covers a
  // video start past the file's stated end.
  return std::max<std::int64_t>(0, format->duration - (first_timestamp_us() - file_start));
}

Result open_media_input(const std::string& path, const HaltSignal* halt, MediaInput& input) {
  AVFormatContext* format = avformat_alloc_context();
  if (format == nullptr) return Result::kNoMemory;
  format->interrupt_callback.callback = interrupt_callback;
  // The cast only fits the void pointer; the callback reads it as const. The signal must outlive
  // the context, since later reads poll it too.
  format->interrupt_callback.opaque = const_cast<HaltSignal*>(halt);
  // On failure avformat_open_input frees the context itself.
  if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return Result::kInputOpen;
  input.format.reset(format);
  if (avformat_find_stream_info(format, nullptr) < 0) return Result::kInputOpen;

  const AVCodec* codec = nullptr;
  input.video_index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
  if (input.video_index == AVERROR_DECODER_NOT_FOUND) return Result::kDecoder;
  if (input.video_index < 0 || codec == nullptr) return Result::kNoVideoStream;
  // Passing the video's index prefers audio of the same program. No decoder is asked for, so audio
  // that cannot be decoded is still chosen.
  const int audio = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, input.video_index,
                                        nullptr, 0);
  input.audio_index = audio >= 0 ? audio : -1;
  // Only the two streams are read; the demuxer skips the rest.
  for (unsigned i = 0; i < format->nb_streams; ++i) {
    const int index = static_cast<int>(i);
    if (index != input.video_index && index != input.audio_index)
      format->streams[i]->discard = AVDISCARD_ALL;
  }
  return open_video_decoder(input, codec);
}

}  // namespace convert
