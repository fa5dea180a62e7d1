// The video converter measured against ffmpeg's own pipelines:
//   convert_bench [--stitch-only] [--column Low|Medium|High] [--orient YAW,PITCH,ROLL] VIDEO...
// For each dual-lens camera video and each quality column: nivaro-convert's
// way with a video (ConvertOneFile: the converter's check, naming and video
// job, its argument vector through libconvert.so); ffmpeg decoding and encoding alone with the same x264
// settings, once re-encoding the source's own frames and once decoding the
// source while encoding the finished panorama (stitched beforehand and read as
// raw frames: the limit of any converter, as x264 spends more on a
// panorama than on two fisheye circles in black); and ffmpeg's v360 filter
// (dfisheye to equirect, bilinear, the calibration's field of view) with the
// same settings. Each run is a child
// process: frames per second of the source, the processor time it used and
// its peak memory. The three take turns, kRuns times, and the fastest run of
// each counts: on a shared machine, other work only ever slows a run down
// (videos wider than 1920 run twice, to keep the whole bench short).
// Prints a markdown table. Before it, the stitch alone: the processor time
// one thread spends on a frame (the thread's own clock, so other work on
// the machine slows it little) and the remap table's memory. With
// --stitch-only, just that; with --column NAME, that column alone; with
// --orient, every panorama turned so (and the stitch's table build timed).
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "converter/convert_one_file.h"
#include "libconvert/frame_stitcher.h"
#include "stitch/panorama_source.h"
#include "stitch/view_rotation.h"
#include "stitch/yuv_planes.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kRuns = 3;
constexpr int kRunsAbove1920 = 2;
// Frames held decoded for the stitch measurement, and passes over them.
constexpr int kStitchFrames = 6;
constexpr int kStitchPasses = 5;

struct Column {
  const char* name;
  int quality_index;
  std::vector<std::string> x264;  // the same settings as the library's vector
};

const Column kColumns[] = {
    {"Low", 0, {"-b:v", "4096k", "-r", "15", "-profile:v", "main", "-preset", "veryfast", "-refs", "1", "-bf", "0"}},
    {"Medium", 1, {"-b:v", "10000k", "-profile:v", "main", "-preset", "veryfast", "-refs", "2", "-bf", "1"}},
    // No preset in the vector: the library's high-quality default is x264's
    // own ("medium"), which ffmpeg also uses without one.
    {"High", 2, {"-b:v", "20000k", "-profile:v", "main"}},
};

struct Measure {
  double seconds = -1;
  double cpu_seconds = -1;  // user and system time of the child and its threads
  double peak_mb = -1;
  bool ok = false;

  // The faster of two runs (peak memory: the larger).
  void keep_best(const Measure& other) {
    if (!other.ok) return;
    const double peak = std::max(peak_mb, other.peak_mb);
    if (!ok || other.seconds < seconds) *this = other;
    peak_mb = peak;
  }
};

double seconds_of(const timeval& time) {
  return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

std::string probe(const std::string& video, const std::string& entries) {
  const std::string command = "ffprobe -v error -select_streams v:0 -count_packets -show_entries " +
                              entries + " -of csv=p=0 '" + video + "'";
  std::string out;
  if (std::FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
    pclose(pipe);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == ',')) out.pop_back();
  return out;
}

// Runs child (in a forked process, output to /dev/null) and measures it.
template <typename Child>
Measure measure(Child&& child) {
  const Clock::time_point start = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    _exit(child() ? 0 : 1);
  }
  Measure result;
  int status = 0;
  struct rusage usage {};
  if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return result;
  result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  result.cpu_seconds = seconds_of(usage.ru_utime) + seconds_of(usage.ru_stime);
  result.peak_mb = static_cast<double>(usage.ru_maxrss) / 1024.0;
  result.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return result;
}

bool run_program(std::vector<std::string> arguments) {
  std::vector<char*> vector;
  for (std::string& argument : arguments) vector.push_back(argument.data());
  vector.push_back(nullptr);
  execvp(vector[0], vector.data());
  return false;
}

std::vector<std::string> ffmpeg(const std::string& video, const std::vector<std::string>& filter,
                                const Column& column, const std::string& output) {
  std::vector<std::string> command = {"ffmpeg", "-nostdin", "-y", "-v", "error", "-i", video};
  command.insert(command.end(), filter.begin(), filter.end());
  command.insert(command.end(), {"-c:v", "libx264"});
  command.insert(command.end(), column.x264.begin(), column.x264.end());
  command.insert(command.end(), {"-c:a", "copy", output});
  return command;
}

// Decodes the source (to nothing) while encoding the raw panorama frames
// with the column's settings, keeping the source's sound.
std::vector<std::string> ffmpeg_limit(const std::string& video, const std::string& raw_panorama,
                                      const std::string& size, const std::string& rate,
                                      const Column& column, const std::string& output) {
  std::vector<std::string> command = {"ffmpeg", "-nostdin", "-y", "-v", "error", "-i", video,
                                      "-f", "rawvideo", "-pix_fmt", "yuv420p", "-s", size,
                                      "-r", rate, "-i", raw_panorama, "-map", "1:v", "-map", "0:a?",
                                      "-c:v", "libx264"};
  command.insert(command.end(), column.x264.begin(), column.x264.end());
  command.insert(command.end(), {"-c:a", "copy", output, "-map", "0:v", "-f", "null", "-"});
  return command;
}

// The panorama of video as raw 4:2:0 frames: the source decoded by ffmpeg
// and stitched with the library's own stitcher, never encoded in between
// (an encoded generation is smoother, and cheaper for x264 to encode again).
bool make_raw_panorama(const std::string& video,
                       const stitch::CameraCalibration& calibration, int width, int height,
                       const stitch::ViewAngles& orient, const std::string& raw) {
  std::unique_ptr<convert::FrameStitcher> stitcher;
  if (convert::FrameStitcher::create(calibration, width, height, 0, orient, stitcher) !=
      convert::FrameStitcher::Status::kOk)
    return false;
  const std::string command = "ffmpeg -nostdin -v error -i '" + video +
                              "' -f rawvideo -pix_fmt yuv420p -";
  std::FILE* frames = popen(command.c_str(), "r");
  std::FILE* output = std::fopen(raw.c_str(), "wb");
  std::vector<std::uint8_t> source(stitch::yuv420_size(width, height));
  std::vector<std::uint8_t> panorama(
      stitch::yuv420_size(stitcher->output_width(), stitcher->output_height()));
  long long stitched = 0;
  while (frames != nullptr && output != nullptr &&
         std::fread(source.data(), 1, source.size(), frames) == source.size()) {
    const auto target =
        stitch::packed_yuv420(panorama.data(), stitcher->output_width(), stitcher->output_height());
    if (!stitcher->stitch(stitch::packed_yuv420<const std::uint8_t>(source.data(), width, height),
                          target) ||
        std::fwrite(panorama.data(), 1, panorama.size(), output) != panorama.size())
      break;
    ++stitched;
  }
  const bool decoded = frames != nullptr && pclose(frames) == 0;
  const bool written = output != nullptr && std::fclose(output) == 0;
  return decoded && written && stitched > 0;
}

double thread_cpu_ms() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The first frames of video decoded by ffmpeg into packed 4:2:0 buffers.
std::vector<std::vector<std::uint8_t>> decode_frames(const std::string& video, int width,
                                                     int height, int count) {
  const std::string command = "ffmpeg -nostdin -v error -i '" + video + "' -frames:v " +
                              std::to_string(count) + " -f rawvideo -pix_fmt yuv420p -";
  std::vector<std::vector<std::uint8_t>> frames;
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return frames;
  std::vector<std::uint8_t> frame(stitch::yuv420_size(width, height));
  while (std::fread(frame.data(), 1, frame.size(), pipe) == frame.size()) frames.push_back(frame);
  pclose(pipe);
  return frames;
}

// Stitches a few real frames over and over on this thread: the best and
// the mean processor time a frame, and the table's memory once bound; and
// the fastest of a few table builds (wall clock, on the threads the build
// uses).
void measure_stitch(const std::string& video, const stitch::CameraCalibration& calibration,
                    int width, int height, const stitch::ViewAngles& orient) {
  std::unique_ptr<convert::FrameStitcher> stitcher;
  const auto frames = decode_frames(video, width, height, kStitchFrames);
  double fastest_build = 1e9;
  for (int build = 0; build < kStitchPasses && !frames.empty(); ++build) {
    const Clock::time_point start = Clock::now();
    if (convert::FrameStitcher::create(calibration, width, height, 0, orient, stitcher) !=
        convert::FrameStitcher::Status::kOk)
      stitcher.reset();
    fastest_build = std::min(
        fastest_build, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  if (frames.empty() || !stitcher) {
    std::printf("stitch: could not be measured\n");
    return;
  }
  const int out_width = stitcher->output_width();
  const int out_height = stitcher->output_height();
  std::vector<std::uint8_t> panorama(stitch::yuv420_size(out_width, out_height));
  const auto target = stitch::packed_yuv420(panorama.data(), out_width, out_height);
  double best = 1e9;
  double total = 0;
  int stitched = 0;
  for (int pass = 0; pass < kStitchPasses; ++pass) {
    for (const auto& frame : frames) {
      const double start = thread_cpu_ms();
      if (!stitcher->stitch(stitch::packed_yuv420<const std::uint8_t>(frame.data(), width, height),
                            target))
        return;
      const double spent = thread_cpu_ms() - start;
      best = std::min(best, spent);
      total += spent;
      ++stitched;
    }
  }
  const double pixels = static_cast<double>(out_width) * out_height;
  const auto bytes = static_cast<double>(stitcher->table_bytes());
  std::printf("stitch of a %dx%d panorama turned %s, one thread: %.3f ms CPU a frame (best), "
              "%.3f ms (mean of %d); remap table %.1f MB (%.2f bytes an output pixel), built in "
              "%.1f ms (fastest of %d)\n",
              out_width, out_height, stitch::view_angles_text(orient).c_str(), best,
              total / stitched, stitched, bytes / 1e6, bytes / pixels, fastest_build,
              kStitchPasses);
  std::fflush(stdout);
}

std::string cell(const Measure& m, double frames) {
  if (!m.ok) return "failed";
  char text[64];
  std::snprintf(text, sizeof text, "%.2f (%.1f s)", frames / m.seconds, m.cpu_seconds);
  return text;
}

std::string ratio(const Measure& a, const Measure& b) {
  if (!a.ok || !b.ok) return "-";
  char text[32];
  std::snprintf(text, sizeof text, "%.2fx", b.seconds / a.seconds);
  return text;
}

void bench_video(const std::string& video, const fs::path& scratch, bool stitch_only,
                 const std::string& only_column, const stitch::ViewAngles& orient) {
  stitch::CameraCalibration calibration;
  if (!stitch::read_camera_calibration(video.c_str(), stitch::CarrierKind::kMp4, calibration) ||
      calibration.camera_type != 2) {
    std::printf("%s: not a dual-lens camera video\n", video.c_str());
    return;
  }
  const std::string size = probe(video, "stream=width,height");
  const int width = std::atoi(size.c_str());
  const int height = std::atoi(size.c_str() + size.find(',') + 1);
  std::printf("\n### %s\n\n", fs::path(video).filename().c_str());
  measure_stitch(video, calibration, width, height, orient);
  if (stitch_only) return;
  const double frames = std::atof(probe(video, "stream=nb_read_packets").c_str());
  char fov[32];
  std::snprintf(fov, sizeof fov, "%g", static_cast<double>(calibration.dual.field_of_view));
  const std::string v360 = std::string("v360=dfisheye:equirect:ih_fov=") + fov + ":iv_fov=" + fov +
                           ":interp=line:w=" + std::to_string(width) + ":h=" + std::to_string(width / 2);
  const std::string rate = probe(video, "stream=r_frame_rate");
  const std::string panorama_size = std::to_string(width) + "x" + std::to_string(width / 2);
  const std::string raw = (scratch / "panorama.yuv").string();
  const bool have_raw =
      make_raw_panorama(video, calibration, width, height, orient, raw);
  std::printf("\n%s, %.0f frames, fov %s\n\n", size.c_str(), frames, fov);
  std::printf("| Quality | nivaro-convert fps (CPU) | decode + encode of the panorama fps (CPU) | "
              "decode + re-encode of the source fps (CPU) | v360 fps (CPU) | vs v360 | "
              "vs decode + encode of the panorama | vs decode + re-encode of the source | "
              "peak MB (nivaro / limit / re-encode / v360) | "
              "limit vs v360 (a free stitch's best) |\n"
              "|---|---|---|---|---|---|---|---|---|---|\n");
  for (const Column& column : kColumns) {
    if (!only_column.empty() && only_column != column.name) continue;
    // Outputs are never replaced: each run's goes into a fresh folder.
    const fs::path ours = scratch / "ours";
    Measure converted, limit, plain, filtered;
    const int runs = width > 1920 ? kRunsAbove1920 : kRuns;
    for (int run = 0; run < runs; ++run) {
      fs::remove_all(ours);
      fs::create_directories(ours);
      converted.keep_best(measure([&] {
        ConversionRequest request{video, ours.string() + "/", 0, column.quality_index, 0, 100};
        request.orient = orient;
        return ConvertOneFile(request, nullptr).end == ConversionEnd::kConverted;
      }));
      if (have_raw)
        limit.keep_best(measure([&] {
          return run_program(ffmpeg_limit(video, raw, panorama_size, rate, column,
                                          (scratch / "limit.mp4").string()));
        }));
      plain.keep_best(measure([&] {
        return run_program(ffmpeg(video, {}, column, (scratch / "plain.mp4").string()));
      }));
      filtered.keep_best(measure([&] {
        return run_program(ffmpeg(video, {"-vf", v360}, column, (scratch / "v360.mp4").string()));
      }));
    }
    std::printf("| %s | %s | %s | %s | %s | %s | %s | %s | %.0f / %.0f / %.0f / %.0f | %s |\n",
                column.name, cell(converted, frames).c_str(), cell(limit, frames).c_str(),
                cell(plain, frames).c_str(), cell(filtered, frames).c_str(),
                ratio(converted, filtered).c_str(), ratio(converted, limit).c_str(),
                ratio(converted, plain).c_str(), converted.peak_mb, limit.peak_mb, plain.peak_mb,
                filtered.peak_mb, ratio(limit, filtered).c_str());
    std::fflush(stdout);
  }
  fs::remove(raw);
}

}  // namespace

int main(int argc, char** argv) {
  bool stitch_only = false;
  std::string only_column;
  stitch::ViewAngles orient{};
  int first_video = 1;
  for (; first_video < argc; ++first_video) {
    const std::string option = argv[first_video];
    if (option == "--stitch-only")
      stitch_only = true;
    else if (option == "--column" && first_video + 1 < argc)
      only_column = argv[++first_video];
    else if (option == "--orient" && first_video + 1 < argc) {
      std::string reason;
      if (!stitch::parse_view_angles(argv[++first_video], orient, reason)) {
        std::fprintf(stderr, "--orient: %s\n", reason.c_str());
        return 2;
      }
    } else
      break;
  }
  if (argc <= first_video) {
    std::fprintf(stderr, "usage: convert_bench [--stitch-only] [--column Low|Medium|High] "
                         "[--orient YAW,PITCH,ROLL] VIDEO...\n");
    return 2;
  }
  const fs::path scratch = fs::temp_directory_path() / ("convert-bench-" + std::to_string(getpid()));
  fs::create_directories(scratch);
  std::printf("Frames per second of the source (every source frame counts, also those the Low "
              "column's 15 fps drop), fastest of %d runs (%d above 1920 wide), with the processor "
              "seconds that run used; ratios of run times.\n",
              kRuns, kRunsAbove1920);
  for (int i = first_video; i < argc; ++i)
    bench_video(argv[i], scratch, stitch_only, only_column, orient);
  fs::remove_all(scratch);
  return 0;
}
