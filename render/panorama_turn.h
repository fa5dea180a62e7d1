#pragma once
// A panorama turned for display as the converter's --orient turns it: the
// view's direction that shows the converted panorama's direction e shows
// what the unturned source shows at V e (V = stitch::view_rotation). The
// meshes are not rebuilt: the model matrix gains a factor that turns their
// positions by V^-1 in the mesh's own axes, so texture coordinates (and the
// stitched sphere's seam band, which reads untransformed positions) stay as
// they are.
#include <array>

#include "render/mat4.h"
#include "stitch/view_rotation.h"

namespace render {

using Vec3f = std::array<float, 3>;

// Where a mesh puts the converter's panorama directions: the mesh-space unit
// vectors of forward, right and up, orthonormal (the meshes' frames are the
// converter's mirrored: its turn conjugated by them is still a rotation).
struct MeshAxes {
  Vec3f forward;
  Vec3f right;
  Vec3f up;
  float radius;  // of the sphere the mesh's vertices lie on
};

// The plain sphere of a 2:1 picture: its centre column looks along +z, the
// top row up +y.
inline constexpr MeshAxes kPlainSphereAxes{{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}, 0.9f};
// The stitched sphere of a dual-lens camera file, pole axis +x: the
// converter's forward is lens A's axis, so the view, which starts looking
// along +z, starts 90 degrees to the side of the converted panorama's
// forward.
inline constexpr MeshAxes kStitchedSphereAxes{{1, 0, 0}, {0, 0, 1}, {0, 1, 0}, 1.0f};

// The dome of a single-lens camera file (render/dome_mesh.h), pole axis +y:
// the lens axis, which the converter puts at the top pole; its forward lies
// a quarter turn from the plain sphere's, as the stitched sphere's does.
inline constexpr MeshAxes kDomeAxes{{1, 0, 0}, {0, 0, 1}, {0, 1, 0}, 1.0f};

// The direction (forward, right, up) in mesh space, on the mesh's sphere.
Vec3f MeshPoint(const MeshAxes& axes, const stitch::Direction& direction);

// The model-matrix factor A V^-1 A^-1 (A: the mesh's axes) that shows the
// mesh turned by turn; the identity for no turn.
Mat4 TurnMatrix(const stitch::ViewAngles& turn, const MeshAxes& axes);

}  // namespace render
