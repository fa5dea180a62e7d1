/*
 * Answers which colour the scene shows in a direction. Both sample forms arrive at a longitude and
 * latitude, take off the current turn, and either compute the colour or interpolate it from the
 * decoded frame. A file scene needs open first, which starts ffmpeg and loads a picture. Sampling
 * only reads state that advance_to changes, so the time has to be set before a frame is sampled.
 */
#include "scene.h"

#include <algorithm>
#include <cmath>

namespace camera_sim {
namespace {

constexpr double kTwoPi = 2 * kPi;
constexpr double kDegree = kPi / 180;

std::uint8_t to_byte(double value) {
  return static_cast<std::uint8_t>(std::clamp(value, 0.0, 1.0) * 255.0 + 0.5);
}

// Hue (0..1 around the wheel), saturation and lightness to RGB.
Rgb from_hsl(double hue, double saturation, double lightness) {
  // Chroma is the spread between the largest and smallest channel. At saturation 0.85 it is 0.85
  // for lightness 0.5 but only 0.34 for lightness 0.2.
  const double chroma = (1 - std::abs(2 * lightness - 1)) * saturation;
  const double h = hue * 6;
  const double x = chroma * (1 - std::abs(std::fmod(h, 2.0) - 1));
  double r = 0, g = 0, b = 0;
  switch (static_cast<int>(h) % 6) {
    case 0: r = chroma; g = x; break;
    case 1: r = x; g = chroma; break;
    case 2: g = chroma; b = x; break;
    case 3: g = x; b = chroma; break;
    case 4: r = x; b = chroma; break;
    default: r = chroma; b = x; break;
  }
  const double m = lightness - chroma / 2;
  return {to_byte(r + m), to_byte(g + m), to_byte(b + m)};
}

// Angular distance to the nearest multiple of spacing.
double distance_to_grid(double angle, double spacing) {
  // With spacing 10, an angle of 29 leaves 9 but lies 1 from the next line, so the smaller side
  // counts.
  const double offset = std::fmod(std::abs(angle), spacing);
  return std::min(offset, spacing - offset);
}

double wrap_longitude(double longitude) {
  // fmod keeps the sign of its first argument, so a negative remainder needs a full turn added. In
  // degrees, 190 becomes 370, then 10, then -170.
  double wrapped = std::fmod(longitude + kPi, kTwoPi);
  if (wrapped < 0) wrapped += kTwoPi;
  return wrapped - kPi;
}

}  // namespace

Scene::Scene(SceneStyle style, double motion_degrees_per_second)
    : style_(style), motion_(motion_degrees_per_second * kDegree) {}

Scene::Scene(const std::string& path, int width, int height)
    : style_(SceneStyle::kFile), path_(path), width_(width), height_(height),
      frame_(static_cast<std::size_t>(width) * height * 3, 0) {}

Scene::~Scene() = default;

bool Scene::open(std::string& error) {
  if (style_ != SceneStyle::kFile) return true;
  const std::vector<std::string> command = {
      "ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-i", path_, "-an", "-vf",
      "scale=" + std::to_string(width_) + ":" + std::to_string(height_), "-f", "rawvideo",
      "-pix_fmt", "rgb24", "-"};
  if (!decoder_.start(command, Subprocess::Pipe::kFromChild)) {
    error = "cannot start ffmpeg to read the scene";
    return false;
  }
  // Loading the first picture here lets the scene be sampled before any advance_to, which
  // therefore reads nothing at time zero.
  if (!decoder_.read_exact(frame_.data(), frame_.size())) {
    decoder_.finish();
    error = "cannot read a picture from the scene file " + path_;
    return false;
  }
  return true;
}

void Scene::advance_to(double seconds) {
  turned_ = motion_ * seconds;
  if (style_ != SceneStyle::kFile || decoder_done_ || seconds <= 0) return;
  // A read that fails partway would leave a mix of two pictures in frame_, so the new one is
  // swapped in only when complete.
  std::vector<std::uint8_t> next(frame_.size());
  if (decoder_.read_exact(next.data(), next.size())) {
    frame_.swap(next);
  } else {
    decoder_done_ = true;  // a still image, or the end of a shorter video
    decoder_.finish();
  }
}

Rgb Scene::sample(const WorldDirection& d) const {
  const double latitude = std::asin(std::clamp(d.up, -1.0, 1.0));
  return sample(std::atan2(d.right, d.forward), latitude);
}

Rgb Scene::sample(double longitude, double latitude) const {
  const double turned = wrap_longitude(longitude - turned_);
  return style_ == SceneStyle::kFile ? from_frame(turned, latitude) : synthetic(turned, latitude);
}

// Hue follows the longitude once round, lightness the latitude from dark
// (down) to light (up). The full scene adds dark lines every 10 degrees,
// light lines every 30 and a 1-degree checker, so misplaced pixels show.
Rgb Scene::synthetic(double longitude, double latitude) const {
  const double hue = (longitude + kPi) / kTwoPi;
  double lightness = 0.2 + 0.6 * (latitude + kPi / 2) / kPi;
  if (style_ == SceneStyle::kSynthetic) {
    // Meridians converge towards the poles; the cosine turns a longitude difference into roughly a
    // true angle, keeping the lines equally wide. At latitude 60, 2 degrees of longitude count as
    // 1.
    const double across = std::cos(latitude);
    const double to_meridian = distance_to_grid(longitude, 10 * kDegree) * across;
    const double to_parallel = distance_to_grid(latitude, 10 * kDegree);
    const double to_major = std::min(distance_to_grid(longitude, 30 * kDegree) * across,
                                     distance_to_grid(latitude, 30 * kDegree));
    const bool checker = (static_cast<long>(std::floor(longitude / kDegree)) +
                          static_cast<long>(std::floor(latitude / kDegree))) % 2 != 0;
    lightness += checker ? 0.05 : -0.05;
    if (std::min(to_meridian, to_parallel) < 0.12 * kDegree) lightness = 0.08;
    // Tested last, because a multiple of 30 degrees is also a multiple of 10 and would otherwise
    // stay dark.
    if (to_major < 0.25 * kDegree) lightness = 0.95;
  }
  if (style_ == SceneStyle::kTexture) lightness += ripple(longitude, latitude);
  return from_hsl(hue, 0.85, lightness);
}

// A sum of waves along the three axes of the direction vector: as smooth at
// the poles as anywhere else, with a period of about 1.5 degrees, so that a
// pixel's misplacement shows while bilinear sampling stays faithful.
double Scene::ripple(double longitude, double latitude) {
  constexpr double kWavesPerRadian = 360.0 / 1.5 / (2 * kPi);
  constexpr double kAmplitude = 0.035;
  const double x = std::cos(latitude) * std::cos(longitude);
  const double y = std::cos(latitude) * std::sin(longitude);
  const double z = std::sin(latitude);
  const double k = kTwoPi * kWavesPerRadian;
  // Three sines sum to at most 3, so the ripple stays within 0.07 either way and the lightness
  // between 0.13 and 0.87.
  return kAmplitude * (std::sin(k * x) + std::sin(k * y) + std::sin(k * z)) / 3.0 * 2.0;
}

Rgb Scene::from_frame(double longitude, double latitude) const {
  // Pixel centres sit half a pixel in from the edge. In a 4096 wide frame longitude 0 gives
  // 2047.5, an even blend of columns 2047 and 2048, while -pi gives -0.5, blending columns -1 and
  // 0.
  const double u = (longitude + kPi) / kTwoPi * width_ - 0.5;
  const double v = std::clamp((kPi / 2 - latitude) / kPi * height_ - 0.5, 0.0, height_ - 1.0);
  const double u0 = std::floor(u);
  const double v0 = std::floor(v);
  const double fu = u - u0;
  const double fv = v - v0;
  const auto pixel = [&](double column, double row, int channel) {
    // Columns wrap because the left and right edges meet, so -1 reads the last column. Rows stop
    // at the edge instead.
    int c = static_cast<int>(column) % width_;
    if (c < 0) c += width_;
    const int r = std::min(static_cast<int>(row), height_ - 1);
    return static_cast<double>(frame_[(static_cast<std::size_t>(r) * width_ + c) * 3 + channel]);
  };
  std::uint8_t channels[3];
  for (int channel = 0; channel < 3; ++channel) {
    const double top = pixel(u0, v0, channel) * (1 - fu) + pixel(u0 + 1, v0, channel) * fu;
    const double bottom =
        pixel(u0, v0 + 1, channel) * (1 - fu) + pixel(u0 + 1, v0 + 1, channel) * fu;
    channels[channel] = static_cast<std::uint8_t>(std::lround(top * (1 - fv) + bottom * fv));
  }
  return {channels[0], channels[1], channels[2]};
}

}  // namespace camera_sim
