#pragma once
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "libconvert/ffmpeg_handles.h"
#include "libconvert/result_code.h"
#include "libconvert/run_control.h"
#include "stitch/partial_output_file.h"

// The output MP4 of a run: written under a temporary name beside the final
// path through FFmpeg's MP4 muxer, and renamed into place by finish() once
// complete, never over a file that appeared there meanwhile. Destroying it
// before finish() removes the temporary file, so a failed or stopped run
// leaves nothing behind. The muxer writes moov last;
// finish() keeps what the trailer writes past the media data in memory, so
// the version-1 spherical box is added to moov before it reaches the file
// and no chunk offset moves.
//
// Packets are interleaved here by decode time (not by the muxer), so the
// output knows which video packets are in the file: each is flushed to it
// as it is muxed, and the run's progress is the share of its range whose
// video is there, 0 to kWrittenPercent; the finishing steps (the trailer,
// the spherical box, the sync and the rename) lie above it.
namespace convert {

// The progress when every video packet of the run is in the file.
inline constexpr float kWrittenPercent = 99.0f;

class OutputMedia {
 public:
  OutputMedia() = default;
  ~OutputMedia();
  OutputMedia(const OutputMedia&) = delete;
  OutputMedia& operator=(const OutputMedia&) = delete;

  // kOutputCreate when the file cannot be created there (no such folder, no
  // permission, something already has the name); kNoMemory.
  Result create(const std::string& final_path);

  // The video stream, with the encoder's parameters; spherical adds the
  // equirectangular projection and mono stereo side data (sv3d, st3d).
  AVStream* add_video_stream(const AVCodecContext* encoder, bool spherical);
  // An audio stream with parameters and time base (copied or encoded).
  AVStream* add_audio_stream(const AVCodecParameters* parameters, AVRational time_base);

  // From here on the share of range_us (the run's length) whose video is in
  // the file goes to run's progress.
  void report_progress_to(RunControl& run, std::int64_t range_us);

  Result write_header();
  // Rescales packet from time_base to its stream's and takes it over (the
  // caller's packet is left blank); it is written once the other streams
  // have caught up with its decode time. Safe to call from the reader and
  // encoder threads at once.
  Result write_packet(AVPacket* packet, AVRational time_base);
  // No more packets come for stream: the others no longer wait for it.
  Result end_stream(const AVStream* stream);
  // Trailer, spherical box (when spherical), sync and rename; kWrite when
  // the name was taken during the run.
  Result finish(bool spherical);
  // The system's error number of the first create or write that failed, 0
  // when none did.
  int system_error() const { return file_.error(); }

 private:
  static int write_bytes(void* opaque, std::uint8_t* bytes, int count);
  static std::int64_t seek(void* opaque, std::int64_t offset, int whence);
  int write_at_position(const std::uint8_t* bytes, int count);
  std::int64_t seek_to(std::int64_t offset, int whence);
  Result write_trailer_with_box(bool spherical);
  // Muxes queued packets in decode time order: those every open stream has
  // caught up with, or all of them.
  Result release_packets(bool all);
  Result mux(AVPacket* packet);
  void note_video_written(std::int64_t end_in_stream);
  // Notes errno as the file's error; FFmpeg's code for it.
  int write_failed();
  void close();

  stitch::PartialOutputFile file_;
  std::int64_t position_ = 0;     // where the muxer writes next
  std::int64_t file_size_ = 0;    // bytes in the file
  std::int64_t file_offset_ = 0;  // where the file's own position is
  std::int64_t capture_from_ = -1;  // writes from here on are kept in captured_
  std::vector<std::uint8_t> captured_;
  AVFormatContext* muxer_ = nullptr;
  AVIOContext* io_ = nullptr;
  std::mutex write_lock_;
  bool header_written_ = false;

  // Interleaving, under write_lock_: one queue a stream, by stream index.
  struct StreamQueue {
    std::deque<PacketPtr> packets;
    bool ended = false;
  };
  std::deque<StreamQueue> queues_;  // a deque: growing it moves no queue
  int video_index_ = -1;
  RunControl* progress_run_ = nullptr;
  std::int64_t progress_range_us_ = 0;
};

}  // namespace convert
