/*
 * Places the converter's directions, and its turn of the panorama, on a mesh whose MeshAxes say
 * where forward, right and up lie.
 */
#include "render/panorama_turn.h"

namespace render {
namespace {

// The 3 x 3 matrix whose columns are the mesh's forward, right and up.
stitch::Rotation AxesMatrix(const MeshAxes& axes) {
  stitch::Rotation a;
  const Vec3f* columns[3] = {&axes.forward, &axes.right, &axes.up};
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) a.m[i][j] = (*columns[j])[static_cast<std::size_t>(i)];
  return a;
}

}  // namespace

Vec3f MeshPoint(const MeshAxes& axes, const stitch::Direction& d) {
  Vec3f point{};
  for (std::size_t i = 0; i < 3; ++i) {
    const double along = static_cast<double>(axes.forward[i]) * d.forward +
                         static_cast<double>(axes.right[i]) * d.right +
                         static_cast<double>(axes.up[i]) * d.up;
    point[i] = axes.radius * static_cast<float>(along);
  }
  return point;
}

Mat4 TurnMatrix(const stitch::ViewAngles& turn, const MeshAxes& axes) {
  Mat4 m;
  IdentityM(m);
  if (!stitch::turns(turn)) return m;
  const stitch::Rotation a = AxesMatrix(axes);
  // Read from the right: mesh to converter axes, the inverse of the view rotation, then back to
  // the mesh. The transposes serve as inverses, which needs axes of unit length at right angles.
  const stitch::Rotation t =
      a * stitch::transposed(stitch::view_rotation(turn)) * stitch::transposed(a);
  // Mat4 is filled column by column: row 0, column 1 goes to element 4.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      m[static_cast<std::size_t>(4 * j + i)] = static_cast<float>(t.m[i][j]);
  return m;
}

}  // namespace render
