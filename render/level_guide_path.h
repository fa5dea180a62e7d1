#pragma once
// The level guides' geometry, without GL: the turned panorama's horizon
// (the great circle of pitch 0 of the converter's output) and a mark at its
// forward direction, as line segments on the mesh's sphere. Under the
// model matrix without the turn they fall where the turned picture shows
// them, whatever the turn: the turn moves the picture, not the output's
// directions.
#include <vector>

#include "render/mat4.h"
#include "render/panorama_turn.h"

namespace render {

// Pairs of points (x, y, z each) for GL_LINES in mesh space: only the
// segments on the far wall of the sphere, the side the eye sees through the
// culled near side (navigation: the frame's model matrix without the turn).
struct LevelGuideLines {
  std::vector<float> horizon;
  std::vector<float> centreMark;
};
LevelGuideLines BuildLevelGuideLines(const MeshAxes& axes, const Mat4& navigation);

}  // namespace render
