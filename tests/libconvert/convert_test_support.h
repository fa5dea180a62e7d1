#pragma once
// Support for the conversion library's tests: the fixture's videos, the
// library bound by name as the programs bind it, ffprobe's report, decoded
// output frames and the simulator's ground truth.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "libconvert/conversion_binding.h"
#include "support/file_bytes.h"
#include "support/scene_truth.h"
#include "support/shell.h"
#include "support/spoiled_calibration.h"

namespace convert_test {

namespace fs = std::filesystem;
using testing_support::Bytes;
using testing_support::command_output;
using testing_support::contains;
using testing_support::Netpbm;
using testing_support::Psnr;
using testing_support::quoted;
using testing_support::read_bytes;
using testing_support::read_netpbm;
using testing_support::spoil_calibration_marker;
using testing_support::write_bytes;

inline std::string media(const std::string& name) {
  return std::string(NIVARO_CONVERT_MEDIA_DIR) + "/" + name;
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

// Luma PSNR of a limited-range luma plane (BT.601, as ffmpeg codes the
// simulator's RGB) against the RGB scene over the mask's covered pixels;
// shift moves the panorama by that many columns.
inline Psnr luma_psnr(const std::uint8_t* luma, const Netpbm& truth, const Netpbm& mask,
                      int shift = 0) {
  const auto full_range = [&](int column, int row) {
    return (luma[static_cast<std::size_t>(row) * truth.width + column] - 16.0) * 255.0 / 219.0;
  };
  return testing_support::scene_luma_psnr(full_range, truth, mask, shift);
}

// The MD5 of a video's decoded frames, as ffmpeg gives it ("MD5=...").
inline std::string decoded_video_md5(const std::string& path) {
  return command_output("ffmpeg -nostdin -v error -i " + quoted(path) +
                        " -map 0:v -f md5 -");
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
