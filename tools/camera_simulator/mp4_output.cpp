/*
 * Encodes rendered frames into an H.264 MP4 and then puts the calibration block into the finished
 * file. write_camera_video pipes raw RGB frames to an ffmpeg child process, which writes a
 * temporary file beside the target. That file is read back into memory and deleted, and
 * add_user_data_box splices the block into the bytes. Only the patched bytes go to the requested
 * path. The splice relies on moov lying after the media data, which is how ffmpeg lays out an MP4
 * when it is not asked for faststart.
 */
#include "mp4_output.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "jpeg_output.h"
#include "subprocess.h"

namespace camera_sim {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Returns 64 bits so that list_boxes can shift the high half of a long size up by 32 without
// losing it. The caller checks that four bytes exist at the position.
std::uint64_t read_be32(const Bytes& data, std::size_t at) {
  return (std::uint64_t{data[at]} << 24) | (std::uint64_t{data[at + 1]} << 16) |
         (std::uint64_t{data[at + 2]} << 8) | data[at + 3];
}

// Stores the low 32 bits only, so a size has to be checked before it gets here.
void write_be32(Bytes& data, std::size_t at, std::uint64_t value) {
  for (int i = 0; i < 4; ++i)
    data[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

// offset points at the box header and size includes that header. type has a fifth, zero byte, so
// strcmp works on it.
struct Box {
  std::size_t offset;
  std::size_t size;
  char type[5];
};

// The boxes between begin and end; false when a size does not fit.
bool list_boxes(const Bytes& data, std::size_t begin, std::size_t end, std::vector<Box>& boxes) {
  std::size_t offset = begin;
  while (offset + 8 <= end) {
    std::uint64_t size = read_be32(data, offset);
    // A size field of 1 means that the real size follows the type as 64 bits, which makes the
    // header 16 bytes long.
    if (size == 1) {
      if (offset + 16 > end) return false;
      size = (read_be32(data, offset + 8) << 32) | read_be32(data, offset + 12);
    } else if (size == 0) {
      // A size field of 0 means that the box runs to the end of the enclosing range.
      size = end - offset;
    }
    // A size below 8 could not even hold the header, and a size of 0 here would stop the loop
    // advancing. Comparing with the bytes left avoids the overflow that offset + size could have.
    if (size < 8 || size > end - offset) return false;
    Box box{offset, static_cast<std::size_t>(size), {}};
    std::memcpy(box.type, &data[offset + 4], 4);
    boxes.push_back(box);
    offset += static_cast<std::size_t>(size);
  }
  // One to seven stray bytes after the last box end the loop early and count as a failure.
  return offset == end;
}

bool read_whole_file(const std::string& path, Bytes& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  bytes.clear();
  std::uint8_t chunk[65536];
  std::size_t got = 0;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
    bytes.insert(bytes.end(), chunk, chunk + got);
  // fread returns 0 at the end of the file and on an error alike; ferror tells them apart.
  const bool ok = std::ferror(file) == 0;
  std::fclose(file);
  return ok;
}

std::vector<std::string> encoder_command(int width, int height, const VideoSettings& settings,
                                         int frames, const std::string& output) {
  char rate[32];
  std::snprintf(rate, sizeof rate, "%.6g", settings.frames_per_second);
  std::vector<std::string> command = {
      "ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-f", "rawvideo",
      "-pix_fmt", "rgb24", "-s", std::to_string(width) + "x" + std::to_string(height),
      "-r", rate, "-i", "-"};
  // With two inputs the streams are mapped by hand: picture from the pipe, sound from the
  // generator. The tone has no end of its own, so the -t below stops it.
  if (settings.audio) {
    command.insert(command.end(), {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000",
                                   "-map", "0:v", "-map", "1:a", "-c:a", "aac", "-b:a", "96k"});
  }
  if (settings.bt709)
    command.insert(command.end(), {"-vf", "scale=out_color_matrix=bt709:out_range=tv",
                                   "-colorspace", "bt709", "-color_primaries", "bt709",
                                   "-color_trc", "bt709"});
  command.insert(command.end(), {"-c:v", "libx264", "-preset", "veryfast"});
  // qp wins over crf when it is set; -g 1 makes every frame a key frame.
  if (settings.qp >= 0)
    command.insert(command.end(), {"-qp", std::to_string(settings.qp), "-g", "1"});
  else
    command.insert(command.end(), {"-crf", std::to_string(settings.crf)});
  if (settings.first_timestamp_seconds > 0)
    command.insert(command.end(),
                   {"-output_ts_offset", std::to_string(settings.first_timestamp_seconds)});
  command.insert(command.end(), {"-pix_fmt", "yuv420p", "-t",
                                 std::to_string(frames / settings.frames_per_second), "-f", "mp4",
                                 output});
  return command;
}

}  // namespace

// Every check comes before the first write to mp4, so a failure leaves the bytes as they were.
bool add_user_data_box(Bytes& mp4, const Bytes& child, std::string& error) {
  std::vector<Box> top;
  if (!list_boxes(mp4, 0, mp4.size(), top)) {
    error = "the encoded MP4 has an unreadable box structure";
    return false;
  }
  const Box* moov = nullptr;
  bool media_after_moov = false;
  for (const Box& box : top) {
    if (std::strcmp(box.type, "moov") == 0 && moov == nullptr) moov = &box;
    else if (std::strcmp(box.type, "mdat") == 0 && moov != nullptr) media_after_moov = true;
  }
  if (moov == nullptr || media_after_moov) {
    error = "the encoded MP4 needs its moov box after the media data";
    return false;
  }
  const std::size_t moov_offset = moov->offset;
  const std::size_t moov_size = moov->size;
  std::vector<Box> children;
  if (!list_boxes(mp4, moov_offset + 8, moov_offset + moov_size, children)) {
    error = "the encoded MP4 has an unreadable moov box";
    return false;
  }
  const Box* user_data = nullptr;
  for (const Box& box : children)
    if (std::strcmp(box.type, "udta") == 0 && user_data == nullptr) user_data = &box;
  // A child of 100 bytes makes moov grow by 100 when a udta exists, and by 108 when the child
  // first needs a udta header of its own.
  Bytes inserted = child;
  std::size_t at = moov_offset + moov_size;
  if (user_data == nullptr) {  // no udta yet: wrap the child in one
    inserted.assign({0, 0, 0, 0, 'u', 'd', 't', 'a'});
    inserted.insert(inserted.end(), child.begin(), child.end());
    write_be32(inserted, 0, inserted.size());
  }
  if (moov_size + inserted.size() > 0xFFFFFFFFu) {
    error = "the moov box would grow too large";
    return false;
  }
  if (user_data != nullptr) {
    at = user_data->offset + user_data->size;
    // The enclosing sizes are patched before the insertion, while the offsets found above still
    // hold.
    write_be32(mp4, user_data->offset, user_data->size + child.size());
  }
  write_be32(mp4, moov_offset, moov_size + inserted.size());
  mp4.insert(mp4.begin() + static_cast<std::ptrdiff_t>(at), inserted.begin(), inserted.end());
  return true;
}

bool write_camera_video(const FisheyeRenderer& renderer, Scene& scene,
                        const VideoSettings& settings, const Bytes& block,
                        const std::string& path, std::string& error) {
  // At least one frame is made: 0.01 seconds at 30 frames per second rounds to 0 and becomes 1.
  const int frames = static_cast<int>(
      std::max(1.0, std::round(settings.duration_seconds * settings.frames_per_second)));
  const std::string encoded = path + ".encoding-" + std::to_string(getpid()) + ".mp4";
  Subprocess encoder;
  if (!encoder.start(encoder_command(renderer.width(), renderer.height(), settings, frames,
                                     encoded),
                     Subprocess::Pipe::kToChild)) {
    error = "cannot start ffmpeg";
    return false;
  }
  Bytes rgb;
  bool written = true;
  for (int frame = 0; frame < frames && written; ++frame) {
    scene.advance_to(frame / settings.frames_per_second);
    // A still scene is rendered once, and the same buffer is sent again for each later frame.
    if (frame == 0 || !scene.still()) renderer.render(scene, rgb);
    written = encoder.write_all(rgb.data(), rgb.size());
  }
  const int status = encoder.finish();
  Bytes mp4;
  if (!written || status != 0 || !read_whole_file(encoded, mp4)) {
    std::remove(encoded.c_str());
    error = "ffmpeg could not encode the video (exit status " + std::to_string(status) + ")";
    return false;
  }
  std::remove(encoded.c_str());
  // A camera keeps its block in a box of its own inside moov/udta.
  Bytes child = {0, 0, 0, 0, 'N', 'V', 'C', 'L'};
  child.insert(child.end(), block.begin(), block.end());
  write_be32(child, 0, child.size());
  if (!add_user_data_box(mp4, child, error)) return false;
  return write_file_atomically(path, mp4, error);
}

}  // namespace camera_sim
