#pragma once
// The camera simulator's ground truth, the scene it rendered (binary PPM)
// and the mask of what the camera covered (binary PGM), and a panorama's
// luma PSNR against them.
#include <cmath>
#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace testing_support {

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

// The luma of a scene pixel (ITU-R BT.601, full range).
inline double scene_luma(const Netpbm& rgb, int column, int row) {
  return 0.299 * rgb.at(column, row, 0) + 0.587 * rgb.at(column, row, 1) +
         0.114 * rgb.at(column, row, 2);
}

struct Psnr {
  double decibels;
  long pixels;
};

// Luma PSNR of a panorama against the scene over the mask's covered pixels.
// stitched_luma(column, row) is the panorama's luma on the scene's full
// 0..255 scale; shift moves the panorama by that many columns (to show what
// a one-column misplacement costs).
template <typename StitchedLuma>
Psnr scene_luma_psnr(StitchedLuma stitched_luma, const Netpbm& truth, const Netpbm& mask,
                     int shift = 0) {
  double squared = 0;
  long pixels = 0;
  for (int row = 0; row < truth.height; ++row) {
    for (int column = 0; column < truth.width; ++column) {
      if (mask.at(column, row, 0) == 0) continue;
      const int from = (column + shift + truth.width) % truth.width;
      const double error = stitched_luma(from, row) - scene_luma(truth, column, row);
      squared += error * error;
      ++pixels;
    }
  }
  const double mse = squared / static_cast<double>(pixels > 0 ? pixels : 1);
  return {10 * std::log10(255.0 * 255.0 / (mse > 1e-12 ? mse : 1e-12)), pixels};
}

}  // namespace testing_support
