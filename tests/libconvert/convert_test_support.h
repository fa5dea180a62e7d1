#pragma once
// Support for the conversion library's tests: the fixture's videos, the
// library bound by name as the programs bind it, ffprobe's report, decoded
// output frames and the simulator's ground truth.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "libconvert/conversion_binding.h"

namespace convert_test {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

inline std::string media(const std::string& name) {
  return std::string(NIVARO_CONVERT_MEDIA_DIR) + "/" + name;
}

inline std::string quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Standard output of a shell command; its exit status in status.
inline std::string command_output(const std::string& command, int* status = nullptr) {
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) throw std::runtime_error("cannot run " + command);
  std::string output;
  char buffer[65536];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
  const int result = pclose(pipe);
  if (status != nullptr) *status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
  return output;
}

inline Bytes read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_bytes(const std::string& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// libconvert.so, loaded once by name from next to the test programs.
inline const conversion::ConversionLibrary& library() {
  static const conversion::ConversionLibrary loaded = conversion::LoadConversionLibrary();
  return loaded;
}

// synth_trans with arguments as the vector (element 0 "ffmpeg" included).
inline int synth_trans(const std::vector<std::string>& arguments, int rotation = 0,
                       int high_quality = 0) {
  if (!library().CanConvert()) {
    ADD_FAILURE() << "libconvert.so cannot be loaded from next to the test";
    return 1;
  }
  std::vector<std::string> copies = arguments;
  std::vector<char*> vector;
  for (std::string& argument : copies) vector.push_back(argument.data());
  return library().synth_trans(static_cast<int>(vector.size()), vector.data(), rotation, 0,
                               high_quality);
}

// key=value lines of ffprobe's -show_streams for one stream ("v:0", "a:0"),
// side data included; empty when there is no such stream.
inline std::map<std::string, std::string> probe_stream(const std::string& path,
                                                       const std::string& stream) {
  const std::string text = command_output("ffprobe -v error -show_streams -select_streams " +
                                          stream + " " + quoted(path));
  std::map<std::string, std::string> fields;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t equals = line.find('=');
    if (equals != std::string::npos && fields.count(line.substr(0, equals)) == 0)
      fields[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return fields;
}

inline double probe_number(const std::map<std::string, std::string>& fields,
                           const std::string& key) {
  const auto found = fields.find(key);
  return found == fields.end() ? std::nan("") : std::strtod(found->second.c_str(), nullptr);
}

// The container's duration in seconds.
inline double probe_duration(const std::string& path) {
  return std::strtod(command_output("ffprobe -v error -show_entries format=duration -of csv=p=0 " +
                                    quoted(path))
                         .c_str(),
                     nullptr);
}

inline bool contains(const Bytes& bytes, const std::string& text) {
  return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
}

// A binary PPM (3 channels) or PGM (1 channel) as the simulator writes it.
struct Netpbm {
  int width = 0;
  int height = 0;
  int channels = 0;
  std::vector<std::uint8_t> samples;
  std::uint8_t at(int column, int row, int channel) const {
    return samples[(static_cast<std::size_t>(row) * width + column) * channels + channel];
  }
};

inline Netpbm read_netpbm(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int maximum = 0;
  Netpbm image;
  in >> magic >> image.width >> image.height >> maximum;
  in.get();
  image.channels = magic == "P6" ? 3 : 1;
  image.samples.resize(static_cast<std::size_t>(image.width) * image.height * image.channels);
  in.read(reinterpret_cast<char*>(image.samples.data()), static_cast<std::streamsize>(image.samples.size()));
  if (!in || maximum != 255) throw std::runtime_error("unreadable " + path);
  return image;
}

// One decoded frame as ffmpeg gives it: planar yuv420p.
struct Yuv420Frame {
  int width = 0;
  int height = 0;
  Bytes planes;
  const std::uint8_t* y() const { return planes.data(); }
  const std::uint8_t* u() const { return planes.data() + static_cast<std::size_t>(width) * height; }
  const std::uint8_t* v() const { return u() + static_cast<std::size_t>(width / 2) * (height / 2); }
};

// Frame index (0-based) of a video, decoded by ffmpeg.
inline Yuv420Frame decode_frame(const std::string& path, int width, int height, int index) {
  Yuv420Frame frame{width, height, {}};
  const std::string raw = command_output(
      "ffmpeg -nostdin -v error -i " + quoted(path) + " -vf " + quoted("select=eq(n\\," + std::to_string(index) + ")") +
      " -frames:v 1 -f rawvideo -pix_fmt yuv420p -");
  if (raw.size() != static_cast<std::size_t>(width) * height * 3 / 2)
    throw std::runtime_error("ffmpeg gave no frame of " + std::to_string(width) + "x" +
                             std::to_string(height) + " from " + path);
  frame.planes.assign(raw.begin(), raw.end());
  return frame;
}

struct Psnr {
  double decibels;
  long pixels;
};

// Luma PSNR of a limited-range luma plane (BT.601, as ffmpeg codes the
// simulator's RGB) against the RGB scene over the mask's covered pixels;
// shift moves the panorama by that many columns.
inline Psnr luma_psnr(const std::uint8_t* luma, const Netpbm& truth, const Netpbm& mask,
                      int shift = 0) {
  double squared = 0;
  long pixels = 0;
  for (int row = 0; row < truth.height; ++row) {
    for (int column = 0; column < truth.width; ++column) {
      if (mask.at(column, row, 0) == 0) continue;
      const int from = (column + shift + truth.width) % truth.width;
      const double stitched =
          (luma[static_cast<std::size_t>(row) * truth.width + from] - 16.0) * 255.0 / 219.0;
      const double expected = 0.299 * truth.at(column, row, 0) + 0.587 * truth.at(column, row, 1) +
                              0.114 * truth.at(column, row, 2);
      squared += (stitched - expected) * (stitched - expected);
      ++pixels;
    }
  }
  const double mse = squared / static_cast<double>(pixels > 0 ? pixels : 1);
  return {10 * std::log10(255.0 * 255.0 / (mse > 1e-12 ? mse : 1e-12)), pixels};
}

// A folder of its own for each test, removed afterwards.
class OutputFolder {
 public:
  OutputFolder() {
    const auto* test = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = "libconvert-" + std::to_string(::getpid()) + "-" +
                       test->test_suite_name() + "-" + test->name();
    for (char& c : name)
      if (c == '/') c = '_';  // parameterised tests' names
    path_ = fs::path(testing::TempDir()) / name;
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~OutputFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  OutputFolder(const OutputFolder&) = delete;
  OutputFolder& operator=(const OutputFolder&) = delete;

  std::string file(const std::string& name) const { return (path_ / name).string(); }
  std::string path() const { return path_.string(); }
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(path_)) names.push_back(entry.path().filename());
    return names;
  }

 private:
  fs::path path_;
};

}  // namespace convert_test
