// nivaro-camera-sim: makes the photos and videos of a simulated qualified
// camera. See usage_text() in options.cpp for the command line.
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "calibration_block.h"
#include "camera_model.h"
#include "exif.h"
#include "jpeg_output.h"
#include "mp4_output.h"
#include "options.h"
#include "panorama_output.h"
#include "probe.h"
#include "renderer.h"
#include "scene.h"

namespace camera_sim {
namespace {

constexpr char kProgram[] = "nivaro-camera-sim";

// Returns the exit status 1, so callers can report and leave in one statement; main keeps 2 for
// usage errors.
int fail(const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", kProgram, message.c_str());
  return 1;
}

// scene_motion reaches only the drawn styles; a scene file gets its path and decoding size
// instead.
Scene make_scene(const SimulatorOptions& options) {
  if (options.scene_style == SceneStyle::kFile)
    return Scene(options.scene_path, options.scene_width, options.scene_height);
  return Scene(options.scene_style, options.scene_motion);
}

std::string model_name(const CalibrationValues& values) {
  return values.kind == CameraKind::kSingleLens ? "Nivaro SIM-1 single-lens"
                                                 : "Nivaro SIM-2 dual-lens";
}

int write_photo(const SimulatorOptions& options, const FisheyeRenderer& renderer,
                const Scene& scene, const std::vector<std::uint8_t>& block) {
  std::vector<std::uint8_t> rgb;
  renderer.render(scene, rgb);
  ExifFields fields{"Nivaro", model_name(options.calibration), kProgram, "2024:05:17 10:30:00",
                    options.width, options.height, block};
  // --no-block leaves the block empty, and the MakerNote then holds the text "none" with its
  // closing zero.
  if (fields.maker_note.empty()) fields.maker_note = {'n', 'o', 'n', 'e', 0};
  std::vector<std::uint8_t> jpeg;
  std::string error;
  // The || stops at the first failure, so a failed encoding never touches the output path.
  if (!encode_camera_jpeg(rgb, options.width, options.height, options.jpeg_quality,
                          exif_segment_body(fields), options.exif_placement, jpeg, error) ||
      !write_file_atomically(options.output, jpeg, error))
    return fail(error);
  return 0;
}

int write_panorama(const SimulatorOptions& options, const Scene& scene) {
  std::string error;
  if (!write_scene_panorama(scene, options.width, options.height, options.output, error))
    return fail(error);
  if (options.coverage_output.empty()) return 0;
  // options.width and height are the panorama's size here, so the camera made in run does not fit
  // and a second one is built for the camera frame.
  const CameraModel camera(options.calibration, options.frame_width, options.frame_height,
                           options.pose);
  if (!write_coverage_mask(camera, options.width, options.height, options.coverage_output, error))
    return fail(error);
  return 0;
}

// Panorama and probe leave before the key is loaded, so a bad key cannot make them fail. The scene
// is opened before the branches because each of them uses it.
int run(const SimulatorOptions& options) {
  const CameraModel camera(options.calibration, options.width, options.height, options.pose);
  if (!camera.valid()) return fail("the lens curve selector must be 0, 1 or 2");
  // Not const: opening the scene and moving it through a video's frames both need a mutable
  // object.
  Scene scene = make_scene(options);
  std::string error;
  if (!scene.open(error)) return fail(error);
  if (options.media == MediaKind::kPanorama) return write_panorama(options, scene);
  if (options.probe) return run_probe(camera, scene, stdin, stdout) ? 0 : 1;

  std::vector<std::uint8_t> block;
  if (options.write_block) {
    std::string key;
    if (!load_key(key, error) ||
        !carried_block(options.calibration, options.block, key, block, error))
      return fail(error);
  }
  const FisheyeRenderer renderer(camera, options.width, options.height);
  if (options.media == MediaKind::kPhoto) return write_photo(options, renderer, scene, block);
  // Only video gets here; write_photo fills in its own placeholder.
  if (block.empty()) block = {'n', 'o', 'n', 'e', 0};
  if (!write_camera_video(renderer, scene, options.video, block, options.output, error))
    return fail(error);
  return 0;
}

}  // namespace
}  // namespace camera_sim

int main(int argc, char** argv) {
  camera_sim::SimulatorOptions options;
  std::string error;
  // Only kRun goes on to the work. Help counts as success and goes to standard output, while a
  // usage error goes to standard error.
  switch (camera_sim::parse_options(argc, argv, options, error)) {
    case camera_sim::ParseResult::kHelp:
      std::fputs(camera_sim::usage_text(), stdout);
      return 0;
    case camera_sim::ParseResult::kError:
      std::fprintf(stderr, "nivaro-camera-sim: %s\nTry --help.\n", error.c_str());
      return 2;
    case camera_sim::ParseResult::kRun:
      break;
  }
  // A frame may have 8192 x 4096 pixels, about 100 MB as RGB alone, so a failed allocation is
  // reported as an ordinary error with status 1.
  try {
    return camera_sim::run(options);
  } catch (const std::bad_alloc&) {
    std::fputs("nivaro-camera-sim: not enough memory for a frame of that size\n", stderr);
    return 1;
  }
}
