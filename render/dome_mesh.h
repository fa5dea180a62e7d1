#pragma once
// The dome shared by the Halfball and Indome views: 49 rows of 181 vertices
// from the pole (+y) to 96 degrees off it, radius 1, textured through the
// single lens map of a single-lens camera.
#include "render/shape_model.h"

namespace render {

// Rebuilds model's positions and indices (48 bands). Vertex n takes map
// point n divided by (width, height) while the point lies within count
// floats; with no map or a frame without pixels the texture coordinates
// are left as they were.
void BuildDome(CShapeModel& model, const float* map, int count, int width, int height);

}  // namespace render
