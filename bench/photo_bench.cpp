// The photo converter measured against its limit:
//   photo_bench [--batch NIVARO_CONVERT] [--orient YAW,PITCH,ROLL] PHOTO...
// For each camera photo: the whole stitch_photo at quality "high" against
// its limit, the JPEG decode of the photo plus the encode of the finished
// panorama with the same codec and quality (what any converter must spend),
// once written as the job writes (temporary name, sync, rename) and once as
// a plain file; and the job's peak memory next to the decoded photo plus the
// output planes. Medians of nine runs; memory from a child process per
// photo.
// With --orient, each photo's row is followed by the same measures of the
// job turned by those angles (its limit against its own panorama).
// With --batch, nivaro-convert converts eight copies of the first photo
// with --jobs 1 and --jobs 2 (one process a file), and the speed-up is
// printed.
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "stitch/jpeg_codec.h"
#include "stitch/photo_calibration.h"
#include "stitch/zeroed_pages.h"
#include "stitch/partial_output_file.h"
#include "stitch/photo_job.h"
#include "stitch/view_rotation.h"

namespace {

constexpr int kRuns = 9;
constexpr int kHighQuality = 100;

using Clock = std::chrono::steady_clock;

// The job as photo_bench runs it: at quality "high", turned by orient.
int run_job(const char* photo, const char* output, const stitch::ViewAngles& orient) {
  stitch::PhotoCalibration calibration;
  const int camera_type = stitch::read_photo_calibration(photo, calibration);
  return stitch::stitch_photo_with_calibration(photo, output, 0, 0, stitch::kPhotoQualityHigh,
                                               camera_type, calibration, orient);
}

double milliseconds_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Both pipelines take their picture buffers from the same allocator, so the
// comparison is of the work on the pixels, not of page faults.
struct Decoded {
  stitch::ZeroedPages planes;
  int width = 0;   // even-rounded, as the job lays it out
  int height = 0;
};

bool decode(const char* path, Decoded& image) {
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return false;
  const stitch::JpegSource source{file, nullptr, nullptr};
  stitch::JpegDecoder* decoder = nullptr;
  int size[2] = {0, 0};
  bool ok = stitch::jpeg_decoder_create(&decoder, &source) == stitch::kJpegOk &&
            stitch::jpeg_decoder_get(decoder, stitch::kJpegPropOutputSize, size, 8) == stitch::kJpegOk;
  if (ok) {
    image.width = size[0] + (size[0] & 1);
    image.height = size[1] + (size[1] & 1);
    const std::size_t luma = static_cast<std::size_t>(image.width) * image.height;
    image.planes = stitch::allocate_zeroed_pages(luma * 3 / 2);
    ok = image.planes != nullptr;
  }
  if (ok) {
    const std::size_t luma = static_cast<std::size_t>(image.width) * image.height;
    std::uint8_t* y = image.planes.get();
    stitch::PlaneSet planes{y, y + luma, y + luma + luma / 4, image.width, image.width / 2,
                            image.width / 2};
    int rows = size[1];
    ok = stitch::jpeg_decode_rows(decoder, &planes, 0, &rows) == stitch::kJpegOk;
  }
  stitch::jpeg_decoder_destroy(decoder);
  std::fclose(file);
  return ok;
}

// Encodes picture with the job's codec and quality into file.
bool encode_picture(const Decoded& picture, std::FILE* file) {
  const int width = picture.width;
  const int height = picture.height;
  const std::size_t luma = static_cast<std::size_t>(width) * height;
  const stitch::JpegSink sink{file, width, height, stitch::kJpegLayoutYuv420, nullptr, nullptr};
  stitch::JpegEncoder* encoder = nullptr;
  const int quality = kHighQuality;
  const int dct = 1;
  std::uint8_t* y = picture.planes.get();
  stitch::PlaneSet planes{y, y + luma, y + luma + luma / 4, width, width / 2, width / 2};
  const bool ok = stitch::jpeg_encoder_create(&encoder, &sink) == stitch::kJpegOk &&
                  stitch::jpeg_encoder_set(encoder, stitch::kJpegPropQuality, &quality, 4) == stitch::kJpegOk &&
                  stitch::jpeg_encoder_set(encoder, stitch::kJpegPropDctVariant, &dct, 4) == stitch::kJpegOk &&
                  stitch::jpeg_encode_rows(encoder, &planes, 0, height) == stitch::kJpegOk &&
                  stitch::jpeg_encoder_finish(encoder) == stitch::kJpegOk;
  stitch::jpeg_encoder_destroy(encoder);
  return ok;
}

// The limit: decode the photo, encode the panorama (made beforehand, so its
// pixels cost nothing here) and write it the way the job writes its output
// (temporary name, sync, rename) or as a plain file.
double limit_milliseconds(const char* photo, const Decoded& panorama, const std::string& path,
                          bool written_safely) {
  const Clock::time_point start = Clock::now();
  Decoded source;
  bool ok = decode(photo, source);
  if (written_safely) {
    stitch::PartialOutputFile output;
    ok = ok && output.create(path) && encode_picture(panorama, output.file()) && output.commit();
  } else if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
    ok = ok && encode_picture(panorama, file);
    ok = std::fclose(file) == 0 && ok;
  }
  const double elapsed = milliseconds_since(start);
  return ok ? elapsed : -1.0;
}

// A line "Name:   N kB" of /proc/self/status.
long status_kilobytes(const char* name) {
  long value = -1;
  if (std::FILE* status = std::fopen("/proc/self/status", "r")) {
    char line[256];
    const std::size_t length = std::strlen(name);
    while (std::fgets(line, sizeof line, status) != nullptr) {
      if (std::strncmp(line, name, length) == 0 && line[length] == ':') value = std::atol(line + length + 1);
    }
    std::fclose(status);
  }
  return value;
}

// Starts a new peak: a forked child inherits its parent's high-water mark.
void reset_peak_resident() {
  if (std::FILE* clear = std::fopen("/proc/self/clear_refs", "w")) {
    std::fputs("5", clear);
    std::fclose(clear);
  }
}

// Peak resident memory the job adds, in MB, measured in a child process.
double job_peak_megabytes(const char* photo, const char* output, const stitch::ViewAngles& orient) {
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    // Memory the parent freed would otherwise be reused without showing.
    malloc_trim(0);
    reset_peak_resident();
    const long before = status_kilobytes("VmRSS");
    run_job(photo, output, orient);
    const long added = status_kilobytes("VmHWM") - before;
    if (write(pipe_ends[1], &added, sizeof added) != sizeof added) _exit(1);
    _exit(0);
  }
  long added = -1;
  close(pipe_ends[1]);
  if (read(pipe_ends[0], &added, sizeof added) != sizeof added) added = -1;
  close(pipe_ends[0]);
  waitpid(child, nullptr, 0);
  return static_cast<double>(added) / 1024.0;
}

void measure(const char* photo, const std::string& scratch, const stitch::ViewAngles& orient) {
  Decoded image;
  if (!decode(photo, image)) {
    std::printf("%s: cannot decode\n", photo);
    return;
  }
  const std::string output = scratch + "/bench_pano.jpg";
  const std::string limit_output = scratch + "/bench_limit.jpg";
  Decoded panorama;
  if (const int result = run_job(photo, output.c_str(), orient);
      result != 0 || !decode(output.c_str(), panorama)) {
    std::printf("%s: stitch_photo failed with %d\n", photo, result);
    return;
  }
  std::vector<double> job_ms, limit_ms, plain_limit_ms;
  for (int run = 0; run < kRuns; ++run) {
    // The job never replaces a file, nor does the limit written its way.
    std::remove(output.c_str());
    const Clock::time_point start = Clock::now();
    run_job(photo, output.c_str(), orient);
    job_ms.push_back(milliseconds_since(start));
    std::remove(limit_output.c_str());
    limit_ms.push_back(limit_milliseconds(photo, panorama, limit_output, true));
    std::remove(limit_output.c_str());
    plain_limit_ms.push_back(limit_milliseconds(photo, panorama, limit_output, false));
  }
  const double planes_mb =
      (static_cast<double>(image.width) * image.height * 1.5 +
       static_cast<double>(image.width) * (image.width / 2) * 1.5) / (1024.0 * 1024.0);
  std::remove(output.c_str());
  const double peak_mb = job_peak_megabytes(photo, output.c_str(), orient);
  const std::string name = std::string(photo).substr(std::string(photo).rfind('/') + 1);
  const std::string turn = stitch::turns(orient) ? stitch::view_angles_text(orient) : "none";
  std::printf("| %s | %s | %dx%d | %.0f | %.0f | %.2f | %.0f | %.2f | %.0f | %.0f | %.2f |\n",
              name.c_str(), turn.c_str(), image.width, image.height, median(job_ms), median(limit_ms),
              median(job_ms) / median(limit_ms), median(plain_limit_ms),
              median(job_ms) / median(plain_limit_ms), peak_mb, planes_mb, peak_mb / planes_mb);
  std::remove(output.c_str());
  std::remove(limit_output.c_str());
}

constexpr int kBatchFiles = 8;
constexpr int kBatchRuns = 3;

std::string quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Seconds for nivaro-convert to convert the eight copies with that many
// jobs, each run into an empty folder; the median of kBatchRuns.
double batch_seconds(const std::string& convert, const std::vector<std::string>& copies,
                     const std::string& output, int jobs) {
  std::vector<double> runs;
  for (int run = 0; run < kBatchRuns; ++run) {
    std::system(("rm -rf " + quoted(output) + " && mkdir -p " + quoted(output)).c_str());
    std::string command = quoted(convert) + " --jobs " + std::to_string(jobs) + " --quality high --output-dir " +
                          quoted(output);
    for (const std::string& copy : copies) command += " " + quoted(copy);
    const auto start = Clock::now();
    if (std::system((command + " >/dev/null").c_str()) != 0) return -1;
    runs.push_back(milliseconds_since(start) / 1000.0);
  }
  return median(runs);
}

void measure_batch(const std::string& convert, const char* photo, const std::string& scratch) {
  const std::string folder = scratch + "/photo_bench_batch_" + std::to_string(::getpid());
  std::system(("mkdir -p " + quoted(folder + "/in")).c_str());
  std::vector<std::string> copies;
  for (int i = 0; i < kBatchFiles; ++i) {
    copies.push_back(folder + "/in/copy" + std::to_string(i) + ".jpg");
    std::system(("cp " + quoted(photo) + " " + quoted(copies.back())).c_str());
  }
  const double one = batch_seconds(convert, copies, folder + "/out", 1);
  const double two = batch_seconds(convert, copies, folder + "/out", 2);
  std::printf("\n| nivaro-convert, %d copies of %s | --jobs 1 s | --jobs 2 s | speed-up |\n"
              "|---|---|---|---|\n| median of %d | %.2f | %.2f | %.2fx |\n",
              kBatchFiles, photo, kBatchRuns, one, two, two > 0 ? one / two : 0.0);
  std::system(("rm -rf " + quoted(folder)).c_str());
}

}  // namespace

int main(int argc, char** argv) {
  std::string batchConverter;
  stitch::ViewAngles orient;
  int first = 1;
  if (argc > first + 1 && std::strcmp(argv[first], "--batch") == 0) {
    batchConverter = argv[first + 1];
    first += 2;
  }
  if (argc > first + 1 && std::strcmp(argv[first], "--orient") == 0) {
    std::string reason;
    if (!stitch::parse_view_angles(argv[first + 1], orient, reason)) {
      std::fprintf(stderr, "photo_bench: --orient %s: %s\n", argv[first + 1], reason.c_str());
      return 2;
    }
    first += 2;
  }
  if (argc <= first) {
    std::fprintf(stderr,
                 "usage: photo_bench [--batch NIVARO_CONVERT] [--orient YAW,PITCH,ROLL] PHOTO...\n");
    return 2;
  }
  const char* temporary = std::getenv("TMPDIR");
  const std::string scratch = temporary != nullptr && *temporary != '\0' ? temporary : "/tmp";
  std::printf("| photo | turn | size | stitch_photo ms | decode+encode ms, written as the job writes | "
              "ratio | decode+encode ms, plain write | ratio | job peak MB | "
              "photo+output planes MB | ratio |\n|---|---|---|---|---|---|---|---|---|---|---|\n");
  for (int i = first; i < argc; ++i) {
    measure(argv[i], scratch, stitch::ViewAngles{});
    if (stitch::turns(orient)) measure(argv[i], scratch, orient);
  }
  if (!batchConverter.empty()) measure_batch(batchConverter, argv[first], scratch);
  return 0;
}
