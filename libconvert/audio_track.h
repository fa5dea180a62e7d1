#pragma once
#include <cstdint>

#include "libconvert/ffmpeg_handles.h"
#include "libconvert/output_media.h"
#include "libconvert/result_code.h"

extern "C" {
#include <libavutil/audio_fifo.h>
}

// The sound of a run: the source's audio packets copied into the output
// when MP4 can carry their codec, else decoded and encoded to AAC. Either
// way only what lies in the run's range is kept, with timestamps counted
// from the range's start like the video's.
namespace convert {

class AudioTrack {
 public:
  AudioTrack() = default;
  ~AudioTrack();
  AudioTrack(const AudioTrack&) = delete;
  AudioTrack& operator=(const AudioTrack&) = delete;

  // Adds the output stream for stream. false when the audio can be neither
  // copied nor decoded and encoded: the run then goes on without sound.
  bool open(const AVStream* stream, OutputMedia& output);
  bool active() const { return output_ != nullptr; }

  // The range in the stream's time base: from start_us (file microseconds)
  // for duration_us (negative: to the end). from_origin keeps the packets
  // before the first sample (encoder priming) when the range starts at the
  // file's beginning.
  void set_range(std::int64_t start_us, std::int64_t end_us, bool from_origin);

  // One packet of the source's audio stream. kOk, kWrite, kEncoder.
  Result handle(const AVPacket* packet);
  // Flushes what the encoder holds and ends the stream in the output (the
  // video stops waiting for it there); call once after the last packet.
  Result finish();
  bool past_end() const { return past_end_; }

 private:
  bool open_transcoder();
  bool in_range(std::int64_t pts, std::int64_t duration);
  Result copy_packet(const AVPacket* packet);
  Result decode_packet(const AVPacket* packet);
  Result receive_decoded_frames();
  Result resample(std::uint8_t** samples, int count);
  Result encode_from_fifo(bool drain);
  Result encode_frame(AVFrame* frame);

  const AVStream* input_ = nullptr;
  OutputMedia* output_media_ = nullptr;
  AVStream* output_ = nullptr;
  bool copying_ = false;
  std::int64_t start_pts_ = 0;
  std::int64_t end_pts_ = INT64_MAX;
  bool from_origin_ = true;
  bool past_end_ = false;
  // Transcoding only.
  CodecContextPtr decoder_;
  CodecContextPtr encoder_;
  ResamplerPtr resampler_;
  AVAudioFifo* fifo_ = nullptr;
  FramePtr decoded_;
  std::int64_t samples_written_ = 0;
};

}  // namespace convert
