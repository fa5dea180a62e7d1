// The photo converter measured against its limit:
//   photo_bench PHOTO...
// For each camera photo: the whole stitch_photo at quality "high", the
// JPEG decode of the photo plus the encode of a panorama-sized picture with
// the same codec and quality (what any converter must spend), their ratio,
// and the job's peak memory next to the decoded photo plus the output planes.
// Medians of five runs; memory from a child process per photo.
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
#include "stitch/photo_job.h"

namespace {

constexpr int kRuns = 5;
constexpr int kHighQuality = 100;

using Clock = std::chrono::steady_clock;

double milliseconds_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

struct Decoded {
  std::vector<std::uint8_t> planes;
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
    image.planes.assign(luma * 3 / 2, 0);
    stitch::PlaneSet planes{image.planes.data(), image.planes.data() + luma,
                            image.planes.data() + luma + luma / 4, image.width, image.width / 2,
                            image.width / 2};
    int rows = size[1];
    ok = stitch::jpeg_decode_rows(decoder, &planes, 0, &rows) == stitch::kJpegOk;
  }
  stitch::jpeg_decoder_destroy(decoder);
  std::fclose(file);
  return ok;
}

// Encodes a width x width / 2 picture from the decoded photo's planes (its
// top rows, repeated when the photo is shorter).
bool encode_panorama_sized(const Decoded& image, const char* path) {
  const int width = image.width;
  const int height = width / 2;
  const std::size_t luma = static_cast<std::size_t>(width) * height;
  std::vector<std::uint8_t> picture(luma * 3 / 2);
  for (int row = 0; row < height; ++row)
    std::copy_n(&image.planes[static_cast<std::size_t>(row % image.height) * width], width,
                &picture[static_cast<std::size_t>(row) * width]);
  std::fill(picture.begin() + static_cast<std::ptrdiff_t>(luma), picture.end(), 128);
  std::FILE* file = std::fopen(path, "wb");
  if (file == nullptr) return false;
  const stitch::JpegSink sink{file, width, height, stitch::kJpegLayoutYuv420, nullptr, nullptr};
  stitch::JpegEncoder* encoder = nullptr;
  const int quality = kHighQuality;
  const int dct = 1;
  stitch::PlaneSet planes{picture.data(), picture.data() + luma, picture.data() + luma + luma / 4,
                          width, width / 2, width / 2};
  const bool ok = stitch::jpeg_encoder_create(&encoder, &sink) == stitch::kJpegOk &&
                  stitch::jpeg_encoder_set(encoder, stitch::kJpegPropQuality, &quality, 4) == stitch::kJpegOk &&
                  stitch::jpeg_encoder_set(encoder, stitch::kJpegPropDctVariant, &dct, 4) == stitch::kJpegOk &&
                  stitch::jpeg_encode_rows(encoder, &planes, 0, height) == stitch::kJpegOk &&
                  stitch::jpeg_encoder_finish(encoder) == stitch::kJpegOk;
  stitch::jpeg_encoder_destroy(encoder);
  std::fclose(file);
  return ok;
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
double job_peak_megabytes(const char* photo, const char* output) {
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    // Memory the parent freed would otherwise be reused without showing.
    malloc_trim(0);
    reset_peak_resident();
    const long before = status_kilobytes("VmRSS");
    stitch::stitch_photo(photo, output, 0, 0, stitch::kPhotoQualityHigh);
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

void measure(const char* photo, const std::string& scratch) {
  Decoded image;
  if (!decode(photo, image)) {
    std::printf("%s: cannot decode\n", photo);
    return;
  }
  const std::string output = scratch + "/bench_pano.jpg";
  const std::string limit_output = scratch + "/bench_limit.jpg";
  std::vector<double> job_ms;
  std::vector<double> limit_ms;
  for (int run = 0; run < kRuns; ++run) {
    Clock::time_point start = Clock::now();
    const int result = stitch::stitch_photo(photo, output.c_str(), 0, 0, stitch::kPhotoQualityHigh);
    job_ms.push_back(milliseconds_since(start));
    if (result != 0) {
      std::printf("%s: stitch_photo failed with %d\n", photo, result);
      return;
    }
    start = Clock::now();
    Decoded again;
    decode(photo, again);
    encode_panorama_sized(again, limit_output.c_str());
    limit_ms.push_back(milliseconds_since(start));
  }
  const double planes_mb =
      (static_cast<double>(image.width) * image.height * 1.5 +
       static_cast<double>(image.width) * (image.width / 2) * 1.5) / (1024.0 * 1024.0);
  const double peak_mb = job_peak_megabytes(photo, output.c_str());
  const std::string name = std::string(photo).substr(std::string(photo).rfind('/') + 1);
  std::printf("| %s | %dx%d | %.0f | %.0f | %.2f | %.0f | %.0f | %.2f |\n", name.c_str(),
              image.width, image.height, median(job_ms), median(limit_ms),
              median(job_ms) / median(limit_ms), peak_mb, planes_mb, peak_mb / planes_mb);
  std::remove(output.c_str());
  std::remove(limit_output.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: photo_bench PHOTO...\n");
    return 2;
  }
  const char* temporary = std::getenv("TMPDIR");
  const std::string scratch = temporary != nullptr && *temporary != '\0' ? temporary : "/tmp";
  std::printf("| photo | size | stitch_photo ms | decode+encode ms | ratio | job peak MB | "
              "photo+output planes MB | ratio |\n|---|---|---|---|---|---|---|---|\n");
  for (int i = 1; i < argc; ++i) measure(argv[i], scratch);
  return 0;
}
