#include "libconvert/output_media.h"

#include <cerrno>
#include <cstdio>

extern "C" {
#include <libavutil/spherical.h>
#include <libavutil/stereo3d.h>
}

#include <algorithm>
#include <new>

#include "libconvert/spherical_box.h"

namespace convert {
namespace {

constexpr int kIoBufferSize = 256 * 1024;
// How far one stream may run ahead of another that has nothing queued
// before its packets are written anyway: a stream that falls silent holds
// the others (and the progress) back no longer than this.
constexpr std::int64_t kMaxInterleaveUs = 1'000'000;

// A packet's decode time (its presentation time when it has none).
std::int64_t decode_time(const AVPacket* packet) {
  return packet->dts != AV_NOPTS_VALUE ? packet->dts : packet->pts;
}

bool add_spherical_side_data(AVStream* stream) {
  std::size_t size = 0;
  AVSphericalMapping* mapping = av_spherical_alloc(&size);
  if (mapping == nullptr) return false;
  mapping->projection = AV_SPHERICAL_EQUIRECTANGULAR;
  // On success the stream owns the mapping, so it is freed here only when the call fails.
  if (av_stream_add_side_data(stream, AV_PKT_DATA_SPHERICAL, reinterpret_cast<std::uint8_t*>(mapping),
                              size) < 0) {
    av_free(mapping);
    return false;
  }
  AVStereo3D* stereo = av_stereo3d_alloc();
  if (stereo == nullptr) return false;
  stereo->type = AV_STEREO3D_2D;
  if (av_stream_add_side_data(stream, AV_PKT_DATA_STEREO3D, reinterpret_cast<std::uint8_t*>(stereo),
                              sizeof(AVStereo3D)) < 0) {
    av_free(stereo);
    return false;
  }
  return true;
}

}  // namespace

OutputMedia::~OutputMedia() { close(); }

// Runs from finish and again from the destructor, so the pointers are cleared. The muxer goes
// first because it points to io_, which it leaves to us as custom I/O. The buffer is freed through
// io_, since FFmpeg may have replaced the one create allocated.
void OutputMedia::close() {
  if (muxer_ != nullptr) avformat_free_context(muxer_);
  muxer_ = nullptr;
  if (io_ != nullptr) {
    av_freep(&io_->buffer);
    avio_context_free(&io_);
  }
}

Result OutputMedia::create(const std::string& final_path) {
  // Anything already under the name (a file, a folder, the source) is
  // refused here rather than found at the final rename.
  if (!file_.create(final_path)) return Result::kOutputCreate;
  // The I/O context buffers already; a second buffer would only keep
  // written packets back from the file.
  std::setvbuf(file_.file(), nullptr, _IONBF, 0);
  if (avformat_alloc_output_context2(&muxer_, nullptr, "mp4", nullptr) < 0 || muxer_ == nullptr)
    return Result::kNoMemory;
  // The version-2 spherical boxes are written only at this compliance.
  muxer_->strict_std_compliance = FF_COMPLIANCE_UNOFFICIAL;
  auto* buffer = static_cast<std::uint8_t*>(av_malloc(kIoBufferSize));
  if (buffer == nullptr) return Result::kNoMemory;
  io_ = avio_alloc_context(buffer, kIoBufferSize, 1, this, nullptr, write_bytes, seek);
  if (io_ == nullptr) {
    av_free(buffer);
    return Result::kNoMemory;
  }
  muxer_->pb = io_;
  muxer_->flags |= AVFMT_FLAG_CUSTOM_IO;
  return Result::kOk;
}

AVStream* OutputMedia::add_video_stream(const AVCodecContext* encoder, bool spherical) {
  AVStream* stream = avformat_new_stream(muxer_, nullptr);
  if (stream == nullptr || avcodec_parameters_from_context(stream->codecpar, encoder) < 0)
    return nullptr;
  stream->time_base = encoder->time_base;
  stream->avg_frame_rate = encoder->framerate;
  if (spherical && !add_spherical_side_data(stream)) return nullptr;
  queues_.resize(muxer_->nb_streams);
  video_index_ = stream->index;
  return stream;
}

AVStream* OutputMedia::add_audio_stream(const AVCodecParameters* parameters,
                                        AVRational time_base) {
  AVStream* stream = avformat_new_stream(muxer_, nullptr);
  if (stream == nullptr || avcodec_parameters_copy(stream->codecpar, parameters) < 0)
    return nullptr;
  stream->codecpar->codec_tag = 0;  // the MP4 muxer picks its own
  stream->time_base = time_base;
  queues_.resize(muxer_->nb_streams);
  return stream;
}

void OutputMedia::report_progress_to(RunControl& run, std::int64_t range_us) {
  std::lock_guard<std::mutex> guard(write_lock_);
  progress_run_ = &run;
  progress_range_us_ = range_us;
}

Result OutputMedia::write_header() {
  // No metadata of the source is copied: its udta holds the calibration.
  if (avformat_write_header(muxer_, nullptr) < 0) return Result::kWrite;
  header_written_ = true;
  return Result::kOk;
}

Result OutputMedia::write_packet(AVPacket* packet, AVRational time_base) {
  std::lock_guard<std::mutex> guard(write_lock_);
  const int index = packet->stream_index;
  if (index < 0 || static_cast<std::size_t>(index) >= queues_.size()) return Result::kWrite;
  if (decode_time(packet) == AV_NOPTS_VALUE) return Result::kOk;  // nowhere to put it
  av_packet_rescale_ts(packet, time_base, muxer_->streams[index]->time_base);
  PacketPtr queued(av_packet_alloc());
  if (!queued) return Result::kNoMemory;
  av_packet_move_ref(queued.get(), packet);
  queues_[static_cast<std::size_t>(index)].packets.push_back(std::move(queued));
  return release_packets(false);
}

Result OutputMedia::end_stream(const AVStream* stream) {
  std::lock_guard<std::mutex> guard(write_lock_);
  if (stream == nullptr || static_cast<std::size_t>(stream->index) >= queues_.size())
    return Result::kOk;
  StreamQueue& queue = queues_[static_cast<std::size_t>(stream->index)];
  queue.ended = true;
  const Result released = release_packets(false);
  // All of the video may be in the file already.
  if (released == Result::kOk && stream->index == video_index_ && queue.packets.empty())
    note_video_written(0);
  return released;
}

Result OutputMedia::release_packets(bool all) {
  for (;;) {
    // The earliest queued packet, and whether every open stream has one.
    StreamQueue* earliest = nullptr;
    bool every_open_stream_has_one = true;
    std::int64_t latest_us = INT64_MIN;
    for (std::size_t i = 0; i < queues_.size(); ++i) {
      StreamQueue& queue = queues_[i];
      if (queue.packets.empty()) {
        every_open_stream_has_one &= queue.ended;
        continue;
      }
      const AVRational time_base = muxer_->streams[i]->time_base;
      latest_us = std::max(latest_us, av_rescale_q(decode_time(queue.packets.back().get()),
                                                   time_base, AV_TIME_BASE_Q));
      if (earliest == nullptr ||
          av_compare_ts(decode_time(queue.packets.front().get()), time_base,
                        decode_time(earliest->packets.front().get()),
                        muxer_->streams[earliest->packets.front()->stream_index]->time_base) < 0)
        earliest = &queue;
    }
    if (earliest == nullptr) return Result::kOk;
    if (!all && !every_open_stream_has_one) {
      const AVPacket* head = earliest->packets.front().get();
      const std::int64_t head_us =
          av_rescale_q(decode_time(head), muxer_->streams[head->stream_index]->time_base,
                       AV_TIME_BASE_Q);
      if (latest_us - head_us <= kMaxInterleaveUs) return Result::kOk;
    }
    PacketPtr packet = std::move(earliest->packets.front());
    earliest->packets.pop_front();
    if (const Result written = mux(packet.get()); written != Result::kOk) return written;
  }
}

Result OutputMedia::mux(AVPacket* packet) {
  const bool video = packet->stream_index == video_index_;
  const std::int64_t end = decode_time(packet) + std::max<std::int64_t>(packet->duration, 0);
  if (av_write_frame(muxer_, packet) < 0) return Result::kWrite;
  if (!video) return Result::kOk;
  // The packet's bytes go to the file now, so the progress counts only
  // what is there.
  avio_flush(io_);
  if (io_->error < 0) return Result::kWrite;
  note_video_written(end);
  return Result::kOk;
}

// A packet muxed in decode order completes every frame shown before its
// decode time ends: nothing still to come is shown earlier.
void OutputMedia::note_video_written(std::int64_t end_in_stream) {
  if (progress_run_ == nullptr) return;
  const StreamQueue& queue = queues_[static_cast<std::size_t>(video_index_)];
  float percent = kWrittenPercent;
  if (!queue.ended || !queue.packets.empty()) {
    if (progress_range_us_ <= 0) return;
    const std::int64_t written_us =
        av_rescale_q(end_in_stream, muxer_->streams[video_index_]->time_base, AV_TIME_BASE_Q);
    percent = static_cast<float>(
        std::clamp(static_cast<double>(kWrittenPercent) * static_cast<double>(written_us) /
                       static_cast<double>(progress_range_us_),
                   0.0, static_cast<double>(kWrittenPercent)));
  }
  if (percent > progress_run_->progress()) progress_run_->set_progress(percent);
}

Result OutputMedia::finish(bool spherical) {
  if (!header_written_) return Result::kWrite;
  const Result trailer = write_trailer_with_box(spherical);
  // The flushes have emptied io_, so nothing is lost here. After a failed trailer the file is not
  // committed.
  close();
  if (trailer != Result::kOk) return trailer;
  return file_.commit() ? Result::kOk : Result::kWrite;
}

Result OutputMedia::write_trailer_with_box(bool spherical) {
  // The queued packets first, so that only the trailer's own bytes (the
  // mdat size and moov) are written past this point.
  {
    std::lock_guard<std::mutex> guard(write_lock_);
    for (StreamQueue& queue : queues_) queue.ended = true;
    if (release_packets(true) != Result::kOk) return Result::kWrite;
  }
  avio_flush(io_);
  if (io_->error < 0) return Result::kWrite;
  capture_from_ = file_size_;
  if (av_write_trailer(muxer_) < 0) return Result::kWrite;
  avio_flush(io_);
  if (io_->error < 0) return Result::kWrite;
  if (spherical && !insert_spherical_box(captured_, spherical_video_xml())) return Result::kWrite;
  std::FILE* file = file_.file();
  if (fseeko(file, static_cast<off_t>(capture_from_), SEEK_SET) == 0 &&
      std::fwrite(captured_.data(), 1, captured_.size(), file) == captured_.size())
    return Result::kOk;
  write_failed();
  return Result::kWrite;
}

int OutputMedia::write_failed() {
  // A short write can leave errno at 0, and AVERROR(0) would read as success.
  const int error = errno != 0 ? errno : EIO;
  file_.note_write_error(error);
  return AVERROR(error);
}

int OutputMedia::write_bytes(void* opaque, std::uint8_t* bytes, int count) {
  return static_cast<OutputMedia*>(opaque)->write_at_position(bytes, count);
}

std::int64_t OutputMedia::seek(void* opaque, std::int64_t offset, int whence) {
  return static_cast<OutputMedia*>(opaque)->seek_to(offset, whence);
}

int OutputMedia::write_at_position(const std::uint8_t* bytes, int count) {
  const auto size = static_cast<std::size_t>(count);
  if (capture_from_ >= 0 && position_ >= capture_from_) {
    // With the mark at 1000, 50 bytes written at position 1200 land at index 200, and captured_
    // grows to 250 bytes.
    const auto at = static_cast<std::size_t>(position_ - capture_from_);
    // An exception must not travel through FFmpeg's C code, so it becomes an error code here.
    try {
      if (captured_.size() < at + size) captured_.resize(at + size);
    } catch (const std::bad_alloc&) {
      return AVERROR(ENOMEM);
    }
    std::copy(bytes, bytes + size, captured_.begin() + static_cast<std::ptrdiff_t>(at));
  } else {
    // The trailer's patches of earlier bytes (the mdat size) go to the file.
    std::FILE* file = file_.file();
    // Seeks asked for by the muxer are carried out only here, so consecutive writes need none.
    if (file_offset_ != position_ && fseeko(file, static_cast<off_t>(position_), SEEK_SET) != 0)
      return write_failed();
    file_offset_ = position_;
    if (std::fwrite(bytes, 1, size, file) != size) return write_failed();
    file_offset_ += count;
  }
  position_ += count;
  // A high-water mark: rewriting 4 bytes at 40 in a file of 1000 leaves it at 1000.
  if (capture_from_ < 0 && position_ > file_size_) file_size_ = position_;
  return count;
}

// Moves position_ alone; the file itself is not touched. While capturing, the end is the mark plus
// the bytes kept in memory.
std::int64_t OutputMedia::seek_to(std::int64_t offset, int whence) {
  const std::int64_t end =
      capture_from_ >= 0 ? capture_from_ + static_cast<std::int64_t>(captured_.size()) : file_size_;
  // AVSEEK_SIZE asks for the size and must leave the position as it is.
  if ((whence & AVSEEK_SIZE) != 0) return end;
  std::int64_t target = offset;
  switch (whence & ~AVSEEK_FORCE) {
    case SEEK_SET:
      break;
    case SEEK_CUR:
      target = position_ + offset;
      break;
    case SEEK_END:
      target = end + offset;
      break;
    default:
      return AVERROR(EINVAL);
  }
  if (target < 0) return AVERROR(EINVAL);
  position_ = target;
  return position_;
}

}  // namespace convert
