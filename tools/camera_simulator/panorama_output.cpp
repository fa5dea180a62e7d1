/*
 * Walks an equirectangular grid, turns each pixel into a world direction and collects either the
 * scene's colour or a coverage byte behind a Netpbm header. Both writers share the direction
 * mapping, so images of the same size match pixel for pixel. The image is built whole in memory
 * before write_file_atomically gets it, and that call's result is passed on.
 */
#include "panorama_output.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "jpeg_output.h"

namespace camera_sim {
namespace {

// At width 4096, column 2048 looks straight ahead and column 0 at -pi. Row 0 lies exactly on the
// upper pole, while the last row stops pi / height short of the lower one.
WorldDirection panorama_direction(int column, int row, int width, int height) {
  const double longitude = (column - width / 2) * 2 * kPi / width;
  const double latitude = kPi / 2 - row * kPi / height;
  return {std::cos(latitude) * std::cos(longitude), std::cos(latitude) * std::sin(longitude),
          std::sin(latitude)};
}

std::vector<std::uint8_t> netpbm_header(const char* magic, int width, int height) {
  const std::string header =
      std::string(magic) + "\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
  return {header.begin(), header.end()};
}

}  // namespace

bool write_scene_panorama(const Scene& scene, int width, int height, const std::string& path,
                          std::string& error) {
  std::vector<std::uint8_t> image = netpbm_header("P6", width, height);
  image.reserve(image.size() + static_cast<std::size_t>(width) * height * 3);
  for (int row = 0; row < height; ++row) {
    for (int column = 0; column < width; ++column) {
      const Rgb colour = scene.sample(panorama_direction(column, row, width, height));
      image.insert(image.end(), {colour.r, colour.g, colour.b});
    }
  }
  return write_file_atomically(path, image, error);
}

bool write_coverage_mask(const CameraModel& camera, int width, int height,
                         const std::string& path, std::string& error) {
  constexpr double kMarginPixels = 2;
  constexpr double kMarginDegrees = 1;
  std::vector<std::uint8_t> mask = netpbm_header("P5", width, height);
  mask.reserve(mask.size() + static_cast<std::size_t>(width) * height);
  for (int row = 0; row < height; ++row) {
    for (int column = 0; column < width; ++column) {
      const bool covered = camera.covers(panorama_direction(column, row, width, height),
                                         kMarginPixels, kMarginDegrees);
      mask.push_back(covered ? 255 : 0);
    }
  }
  return write_file_atomically(path, mask, error);
}

}  // namespace camera_sim
