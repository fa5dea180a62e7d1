/*
 * Writes an MP4 through FFmpeg's muxer with its own I/O callbacks, so that the end of the file can
 * be changed in memory before it is stored. The order of calls is create, the streams,
 * write_header, write_packet and finish. The muxer's bytes pass through io_ to write_at_position,
 * which puts them in the temporary file until finishing sets capture_from_; from then on, writes
 * starting at or past that mark go to captured_. finish takes no lock, so the threads that write
 * packets must be done by then.
 */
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
  if (avformat_alloc_output_context2(&muxer_, nullptr, "mp4", nullptr) < 0 || muxer_ == nullptr)
    return Result::kNoMemory;
  // The version-2 spherical boxes are written only at this compliance.
  muxer_->strict_std_compliance = FF_COMPLIANCE_UNOFFICIAL;
  auto* buffer = static_cast<std::uint8_t*>(av_malloc(kIoBufferSize));
  if (buffer == nullptr) return Result::kNoMemory;
  // The callbacks get this object's address, so it must not move. Once the call succeeds the
  // buffer belongs to io_; until then it has to be freed by hand.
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
  // Only a proposal: avformat_write_header may choose another time base, which is why write_packet
  // reads the stream's own each time.
  stream->time_base = encoder->time_base;
  stream->avg_frame_rate = encoder->framerate;
  if (spherical && !add_spherical_side_data(stream)) return nullptr;
  return stream;
}

AVStream* OutputMedia::add_audio_stream(const AVCodecParameters* parameters,
                                        AVRational time_base) {
  AVStream* stream = avformat_new_stream(muxer_, nullptr);
  if (stream == nullptr || avcodec_parameters_copy(stream->codecpar, parameters) < 0)
    return nullptr;
  stream->codecpar->codec_tag = 0;  // the MP4 muxer picks its own
  stream->time_base = time_base;
  return stream;
}

Result OutputMedia::write_header() {
  // No metadata of the source is copied: its udta holds the calibration.
  if (avformat_write_header(muxer_, nullptr) < 0) return Result::kWrite;
  header_written_ = true;
  return Result::kOk;
}

Result OutputMedia::write_packet(AVPacket* packet, AVRational time_base) {
  // Covers the muxer's packet queue and, through the callbacks, the position fields.
  std::lock_guard<std::mutex> guard(write_lock_);
  // For example, a timestamp of 45 in units of 1/30 becomes 23040 in a stream of 1/15360.
  av_packet_rescale_ts(packet, time_base, muxer_->streams[packet->stream_index]->time_base);
  return av_interleaved_write_frame(muxer_, packet) < 0 ? Result::kWrite : Result::kOk;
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
  if (av_interleaved_write_frame(muxer_, nullptr) < 0) return Result::kWrite;
  // Without this flush file_size_ would lack the bytes still buffered, and the mark would fall too
  // early. avio_flush returns nothing, so a failure shows only in io_->error.
  avio_flush(io_);
  if (io_->error < 0) return Result::kWrite;
  capture_from_ = file_size_;
  if (av_write_trailer(muxer_) < 0) return Result::kWrite;
  avio_flush(io_);
  if (io_->error < 0) return Result::kWrite;
  if (spherical && !insert_spherical_box(captured_, spherical_video_xml())) return Result::kWrite;
  // The trailer's patches may have left the file's position near its start, so it is moved to the
  // mark first.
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
