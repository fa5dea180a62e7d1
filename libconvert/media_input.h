#pragma once
#include <cstdint>
#include <string>

#include "libconvert/ffmpeg_handles.h"
#include "libconvert/result_code.h"
#include "libconvert/run_control.h"

// The source of a run: the demuxer, its video stream with an opened
// decoder, and the audio stream that goes along (if any).
namespace convert {

struct MediaInput {
  InputPtr format;
  int video_index = -1;
  int audio_index = -1;  // -1: no audio
  CodecContextPtr video_decoder;

  AVStream* video_stream() const { return format->streams[video_index]; }
  AVStream* audio_stream() const {
    return audio_index < 0 ? nullptr : format->streams[audio_index];
  }
  // Microseconds of the video's first shown frame (the file's first
  // timestamp when the stream has none; 0 when neither is known): times of
  // -ss count from there. The demuxer has applied the edit list, so a late
  // start (an empty edit) moves it on and frames cut off by the list are not
  // counted; sound that starts earlier (encoder priming) does not move it.
  std::int64_t first_timestamp_us() const;
  // Microseconds from that first frame to the video's end (0 when unknown):
  // without the wait of a late start, which the file's duration includes.
  std::int64_t video_length_us() const;
};

// Opens path and the decoder of its best video stream (frame threads).
// halt is polled while reading, so a stop ends a blocked read.
// kInputOpen, kNoVideoStream, kUnsupportedFrame (a frame size outside
// 2..16384), kDecoder (no decoder for the codec), kNoMemory.
Result open_media_input(const std::string& path, const HaltSignal* halt, MediaInput& input);

}  // namespace convert
