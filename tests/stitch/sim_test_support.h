#pragma once
// Support for the tests that read camera files made by the camera simulator
// (tests/stitch/make_sim_media.sh makes them before the tests run): the
// simulator's ground truth, decoded pictures and outside tools' reports.
#include <jpeglib.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "stitch/lens_map.h"
#include "support/shell.h"

namespace sim_test {

using testing_support::command_output;
using testing_support::quoted;

inline constexpr double kPi = 3.14159265358979323846;
inline constexpr double kStep = 2 * kPi / 180;

inline std::string media(const std::string& name) {
  return std::string(NIVARO_SIM_MEDIA_DIR) + "/" + name;
}

// The simulator arguments that made a file of the fixture.
inline std::vector<std::string> made_with(const std::string& name) {
  std::ifstream in(media(name) + ".args");
  if (!in) throw std::runtime_error("no arguments recorded for " + name);
  std::vector<std::string> args;
  for (std::string line; std::getline(in, line);) args.push_back(line);
  return args;
}

// A grid vertex: the lens (1 or 2) and the direction in its own frame, and
// where it sits in the lens map.
struct Vertex {
  int lens;
  int row;
  int column;
  double pol;
  double lon;
};

// The vertices of the maps: single-lens rows 0..48 at azimuth 270 degrees
// minus 2j; dual-lens lens 1 rows 0..51 at -2j degrees, lens 2 output rows
// 39..90 (pi - 2k degrees from its axis) at -180 + 2j degrees.
inline std::vector<Vertex> map_vertices(bool dual) {
  std::vector<Vertex> vertices;
  const int rows = dual ? stitch::kDualLensMapRows : stitch::kSingleLensMapRows;
  for (int k = 0; k < rows; ++k)
    for (int j = 0; j < stitch::kMapColumns; ++j)
      vertices.push_back({1, k, j, k * kStep, dual ? -j * kStep : 4.712389 - j * kStep});
  if (dual)
    for (int k = 0; k < rows; ++k)
      for (int j = 0; j < stitch::kMapColumns; ++j)
        vertices.push_back({2, k, j, kPi - (39 + k) * kStep, -kPi + j * kStep});
  return vertices;
}

struct Truth {
  double x;
  double y;
  int r;
  int g;
  int b;
};

// Asks the simulator, with the arguments of the camera, where it records
// each direction and what colour it records there.
inline std::vector<Truth> simulator_truth(const std::vector<std::string>& camera,
                                          const std::vector<Vertex>& vertices) {
  char directions[] = "/tmp/nivaro-sim-directions-XXXXXX";
  const int fd = mkstemp(directions);
  if (fd < 0) throw std::runtime_error("no temporary file");
  std::string text;
  char line[128];
  for (const Vertex& v : vertices) {
    std::snprintf(line, sizeof line, "%d %.17g %.17g\n", v.lens, v.pol, v.lon);
    text += line;
  }
  const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  close(fd);
  std::string command = quoted(NIVARO_CAMERA_SIM) + " --probe";
  for (const std::string& arg : camera) command += " " + quoted(arg);
  command += " < " + quoted(directions);
  int status = -1;
  const std::string output = written ? command_output(command, &status) : std::string();
  std::remove(directions);
  if (status != 0) throw std::runtime_error("the simulator's probe failed: " + command);
  std::vector<Truth> truths;
  std::size_t at = 0;
  for (std::size_t i = 0; i < vertices.size(); ++i) {
    Truth t{};
    int used = 0;
    if (std::sscanf(output.c_str() + at, "%lf %lf %d %d %d\n%n", &t.x, &t.y, &t.r, &t.g, &t.b,
                    &used) != 5)
      throw std::runtime_error("short probe output");
    at += static_cast<std::size_t>(used);
    truths.push_back(t);
  }
  return truths;
}

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;

  // Bilinear sample at a map position (pixel i at position i).
  double sample(double x, double y, int channel) const {
    const int x0 = static_cast<int>(std::floor(x));
    const int y0 = static_cast<int>(std::floor(y));
    const double fx = x - x0;
    const double fy = y - y0;
    const auto at = [&](int px, int py) {
      px = px < 0 ? 0 : (px >= width ? width - 1 : px);
      py = py < 0 ? 0 : (py >= height ? height - 1 : py);
      return static_cast<double>(rgb[(static_cast<std::size_t>(py) * width + px) * 3 + channel]);
    };
    return (at(x0, y0) * (1 - fx) + at(x0 + 1, y0) * fx) * (1 - fy) +
           (at(x0, y0 + 1) * (1 - fx) + at(x0 + 1, y0 + 1) * fx) * fy;
  }
};

// The picture in RGB, or in JPEG's own YCbCr (channel 0 then holds the
// luma exactly as stored) with space JCS_YCbCr.
inline Picture decode_jpeg(const std::string& path, J_COLOR_SPACE space = JCS_RGB) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) throw std::runtime_error("cannot open " + path);
  jpeg_decompress_struct decoder{};
  jpeg_error_mgr errors{};
  decoder.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&decoder);
  jpeg_stdio_src(&decoder, file);
  jpeg_read_header(&decoder, TRUE);
  decoder.out_color_space = space;
  jpeg_start_decompress(&decoder);
  Picture picture;
  picture.width = static_cast<int>(decoder.output_width);
  picture.height = static_cast<int>(decoder.output_height);
  picture.rgb.resize(static_cast<std::size_t>(picture.width) * picture.height * 3);
  while (decoder.output_scanline < decoder.output_height) {
    JSAMPROW row = picture.rgb.data() +
                   static_cast<std::size_t>(decoder.output_scanline) * picture.width * 3;
    jpeg_read_scanlines(&decoder, &row, 1);
  }
  jpeg_finish_decompress(&decoder);
  jpeg_destroy_decompress(&decoder);
  std::fclose(file);
  return picture;
}

// The first frame of a video, decoded by ffmpeg.
inline Picture first_video_frame(const std::string& path, int width, int height) {
  Picture picture;
  picture.width = width;
  picture.height = height;
  const std::string raw = command_output("ffmpeg -nostdin -v error -i " + quoted(path) +
                                         " -frames:v 1 -f rawvideo -pix_fmt rgb24 -");
  if (raw.size() != static_cast<std::size_t>(width) * height * 3)
    throw std::runtime_error("ffmpeg gave no frame of the expected size");
  picture.rgb.assign(raw.begin(), raw.end());
  return picture;
}

}  // namespace sim_test
