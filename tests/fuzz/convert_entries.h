#pragma once
// The entry functions of the conversion library's fuzz targets: the
// argument vector parser, and the source side of a video run (opening,
// calibration, the first frames through the reader thread and the
// stitcher). As in fuzz_entries.h, each aborts when a promise is broken.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "fuzz/fuzz_entries.h"
#include "fuzz/private_folder.h"
#include "libconvert/audio_track.h"
#include "libconvert/frame_queue.h"
#include "libconvert/frame_stitcher.h"
#include "libconvert/job_arguments.h"
#include "libconvert/media_input.h"
#include "libconvert/run_control.h"
#include "libconvert/source_reader.h"
#include "stitch/panorama_source.h"
#include "stitch/yuv_planes.h"

extern "C" {
#include <libavutil/log.h>
}

namespace stitch_fuzz {

// An element made of this byte alone stands for a null pointer.
inline constexpr char kNullElement = '\x01';

// The input split at NUL bytes into an argument vector after a program
// name; every element is also read as a time.
inline void fuzz_job_arguments(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> elements{"convert"};
  for (std::size_t at = 0; at <= text.size();) {
    const std::size_t end = std::min(text.find('\0', at), text.size());
    elements.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  std::vector<const char*> argv;
  for (const std::string& element : elements)
    argv.push_back(element == std::string(1, kNullElement) ? nullptr : element.c_str());
  for (const char* element : argv) {
    const std::optional<std::int64_t> time = convert::parse_job_time(element);
    require(!time || *time >= 0);
  }
  std::string error;
  const std::optional<convert::JobArguments> job =
      convert::parse_job_arguments(static_cast<int>(argv.size()), argv.data(), error);
  if (!job) {
    require(!error.empty());
    return;
  }
  require(!job->input.empty() && !job->output.empty());
  require(argv.back() != nullptr && job->output == argv.back());
  require(job->start_us >= 0 && (job->duration_us == convert::kNoTime || job->duration_us >= 0));
  require(job->bit_rate >= 1 && job->bit_rate <= 1'000'000'000);
  require((job->rate_num == 0 && job->rate_den == 0) || (job->rate_num > 0 && job->rate_den > 0));
  require(job->profile == "main" || job->profile == "baseline" || job->profile == "high");
  require(job->refs >= 0 && job->refs <= 16);
  require(job->b_frames >= -1 && job->b_frames <= 16);
  require(job->threads >= 0 && job->threads <= 64);
}

// Frames the video target takes from the reader before it stops the run.
inline constexpr int kMaxSourceFrames = 3;
// The stitcher's remap table costs time with the frame's area; larger
// frames are read but not stitched.
inline constexpr long kMaxStitchedSamples = 1L << 18;

// A decoded frame is 4:2:0 at the run's size, and the stitcher (if any)
// fills a panorama from it.
inline void check_frame(const AVFrame& frame, int width, int height,
                        convert::FrameStitcher* stitcher) {
  require(frame.format == AV_PIX_FMT_YUV420P || frame.format == AV_PIX_FMT_YUVJ420P);
  require(frame.width == width && frame.height == height);
  if (stitcher == nullptr) return;
  const int out_width = stitcher->output_width();
  const int out_height = stitcher->output_height();
  std::vector<std::uint8_t> panorama(stitch::yuv420_size(out_width, out_height));
  const stitch::Yuv420View source{frame.data[0],     frame.data[1],     frame.data[2],
                                  frame.linesize[0], frame.linesize[1], frame.linesize[2]};
  require(stitcher->stitch(source, stitch::packed_yuv420(panorama.data(), out_width, out_height)));
}

// A stitcher for the frames when the file is a camera video small enough.
inline std::unique_ptr<convert::FrameStitcher> source_stitcher(const std::string& path, int width,
                                                               int height) {
  stitch::CameraCalibration calibration;
  if (!stitch::read_camera_calibration(path.c_str(), stitch::CarrierKind::kMp4, calibration))
    return nullptr;
  require(calibration.camera_type == 1 || calibration.camera_type == 2);
  if (static_cast<long>(width) * height > kMaxStitchedSamples) return nullptr;
  std::unique_ptr<convert::FrameStitcher> stitcher;
  if (convert::FrameStitcher::create(calibration, width, height, 0, stitcher) !=
      convert::FrameStitcher::Status::kOk)
    return nullptr;
  require(stitcher != nullptr);
  require(stitcher->output_width() == convert::panorama_width(width) &&
          stitcher->output_height() == stitcher->output_width() / 2);
  return stitcher;
}

// A file's bytes as the source of a video run: opened, its calibration
// read, and at most a few frames taken from the reader thread (and
// stitched) before the run is halted. The reader must end promptly
// whatever the file holds.
inline void fuzz_video_source(const std::uint8_t* data, std::size_t size) {
  av_log_set_level(AV_LOG_QUIET);
  const std::filesystem::path path = private_folder() / "source.mp4";
  {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"),
                                                          std::fclose);
    require(file != nullptr);
    require(size == 0 || std::fwrite(data, 1, size, file.get()) == size);
  }
  convert::RunControl run;
  convert::HaltSignal halt(run);
  convert::MediaInput input;
  if (convert::open_media_input(path.string(), &halt, input) != convert::Result::kOk) return;
  require(input.video_index >= 0 && input.video_decoder != nullptr);
  const int width = input.video_stream()->codecpar->width;
  const int height = input.video_stream()->codecpar->height;
  require(width >= 2 && height >= 2 && width <= 16384 && height <= 16384);
  std::unique_ptr<convert::FrameStitcher> stitcher = source_stitcher(path.string(), width, height);

  convert::AudioTrack audio;  // never opened: the sound is left out
  convert::FrameQueue queue(2, halt);
  convert::SourceReader reader(input, audio, queue, halt, convert::ReadRange{}, width, height,
                               nullptr);
  std::thread reading([&reader] { reader.run(); });
  int frames = 0;
  while (frames < kMaxSourceFrames) {
    std::optional<convert::DecodedFrame> decoded = queue.pop();
    if (!decoded) break;
    require(decoded->frame != nullptr);
    check_frame(*decoded->frame, width, height, stitcher.get());
    ++frames;
  }
  halt.fail();
  reading.join();
  require(reader.frames_decoded() >= frames);
}

}  // namespace stitch_fuzz
