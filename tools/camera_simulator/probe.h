#pragma once
#include <cstdio>

#include "camera_model.h"
#include "scene.h"

// The ground truth for tests: for directions read from input, the frame
// position where the camera records each and the scene colour it shows.
namespace camera_sim {

// Lines "LENS POL LON" in, "X Y R G B" out (LENS 1 or 2). Returns false at
// the first malformed line, after reporting it on standard error.
bool run_probe(const CameraModel& camera, const Scene& scene, std::FILE* in, std::FILE* out);

}  // namespace camera_sim
