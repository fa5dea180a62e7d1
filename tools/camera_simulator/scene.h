#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "camera_model.h"
#include "subprocess.h"

// The equirectangular scene the simulated camera looks at: a built-in
// synthetic panorama or the frames of an image or video file.
namespace camera_sim {

struct Rgb {
  std::uint8_t r;
  std::uint8_t g;
  std::uint8_t b;
};

enum class SceneStyle {
  kSynthetic,  // colour-coded longitude and latitude, grid lines, fine texture
  kSmooth,     // the colour coding alone: no edges, so colours survive JPEG
  kTexture,    // the colour coding with a smooth ripple of about 1.5 degrees
  kFile,
};

class Scene {
 public:
  // A synthetic scene turning by motion degrees per second about the up
  // axis (videos).
  Scene(SceneStyle style, double motion_degrees_per_second);
  // Frames of an image or video file, decoded by ffmpeg to width x height.
  Scene(const std::string& path, int width, int height);
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  // Starts reading a file scene; false with error set when ffmpeg fails.
  bool open(std::string& error);
  // Moves to the frame shown at time seconds (a file scene reads its next
  // frame, holding the last one when the file ends).
  void advance_to(double seconds);
  Rgb sample(const WorldDirection& direction) const;
  // True when every frame shows the same picture: a built-in scene that
  // does not turn.
  bool still() const { return style_ != SceneStyle::kFile && motion_ == 0; }
  // The panorama at longitude (-pi .. pi, 0 straight ahead, rising to the
  // right) and latitude (-pi/2 .. pi/2).
  Rgb sample(double longitude, double latitude) const;

 private:
  Rgb synthetic(double longitude, double latitude) const;
  static double ripple(double longitude, double latitude);
  Rgb from_frame(double longitude, double latitude) const;

  SceneStyle style_;
  double motion_ = 0;       // radians per second
  double turned_ = 0;       // radians turned at the current time
  std::string path_;
  int width_ = 0;
  int height_ = 0;
  std::vector<std::uint8_t> frame_;
  Subprocess decoder_;
  bool decoder_done_ = false;
};

}  // namespace camera_sim
