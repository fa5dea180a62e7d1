#pragma once
#include <string>

#include "calibration_block.h"
#include "calibration_values.h"
#include "jpeg_output.h"
#include "mp4_output.h"
#include "scene.h"

// The simulator's command line.
namespace camera_sim {

// kPanorama renders the scene itself as the equirectangular panorama a
// correct stitcher would make: the ground truth of the converter's tests.
enum class MediaKind { kPhoto, kVideo, kPanorama };

struct SimulatorOptions {
  CalibrationValues calibration;
  CameraPose pose;
  MediaKind media = MediaKind::kPhoto;
  bool probe = false;
  std::string output;
  int width = 0;   // 0: the default for the camera and media
  int height = 0;
  int jpeg_quality = 92;
  // Panorama: the camera frame whose lenses decide the coverage mask.
  int frame_width = 0;
  int frame_height = 0;
  std::string coverage_output;
  VideoSettings video;
  SceneStyle scene_style = SceneStyle::kSynthetic;
  std::string scene_path;
  int scene_width = 4096;
  int scene_height = 2048;
  double scene_motion = 0;  // degrees per second
  BlockRecipe block;
  bool write_block = true;
  ExifPlacement exif_placement = ExifPlacement::kFirst;
};

enum class ParseResult { kRun, kHelp, kError };

ParseResult parse_options(int argc, char** argv, SimulatorOptions& options, std::string& error);
const char* usage_text();

}  // namespace camera_sim
