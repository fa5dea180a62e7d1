#pragma once
#include <string>

#include "camera_model.h"
#include "scene.h"

// The ground truth of the converter: the scene laid out as the stitcher
// lays out its panorama, and the part of it a camera records.
namespace camera_sim {

// Writes the scene as a width x height binary PPM: pixel (c, r) shows
// longitude (c - width / 2) * 2 pi / width and latitude pi / 2 - r * pi /
// height. false with error set when the file cannot be written.
bool write_scene_panorama(const Scene& scene, int width, int height, const std::string& path,
                          std::string& error);

// Writes a width x height binary PGM over the same grid: 255 where the
// camera records the direction comfortably inside a lens image, else 0.
bool write_coverage_mask(const CameraModel& camera, int width, int height,
                         const std::string& path, std::string& error);

}  // namespace camera_sim
