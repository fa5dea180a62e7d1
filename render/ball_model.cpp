#include "render/ball_model.h"

#include <cmath>
#include <cstddef>

#include "render/mesh_grid.h"
#include "render/view_angles.h"

namespace {

constexpr std::int16_t kSlices = 180;
constexpr std::int16_t kStacks = 91;
constexpr int kColumns = kSlices + 1;

constexpr float kPlainRadius = 0.9f;
constexpr int kPlainRows = kStacks + 1;  // 92 rows, pole to pole

// The stitched sphere has 91 rows 2 degrees apart. Lens A's map covers rows
// 0..51, lens B's rows 39..90; both maps hold 52 rows of 181 points.
constexpr int kStitchedRows = kStacks;
constexpr int kLensMapRows = stitch::kDualLensMapRows;
constexpr int kLensBFirstRow = stitch::kDualLensSecondLensFirstRow;
constexpr int kStitchedMapFloats = stitch::kLensMapFloats;

void SetPosition(std::vector<float>& positions, int vertex, float x, float y, float z) {
  float* position = positions.data() + 3 * static_cast<std::size_t>(vertex);
  position[0] = x;
  position[1] = y;
  position[2] = z;
}

}  // namespace

CBallModel::CBallModel(float diagonal) : CShapeModel(diagonal, kSlices, kStacks) {
  uvB.assign(static_cast<std::size_t>(VertexCount()) * 2u, 0.0f);
  eyeZ = -1.3f;
  nearPlane = 0.5f;
  pitch = defaultPitch;
}

void CBallModel::BuildMesh(const float* mapA, int count, int width, int height, const float* mapB) {
  if (mapA == nullptr || mapB == nullptr || count <= 0) {
    BuildPlainSphere();
    return;
  }
  // The maps cannot be checked beyond what the caller says of them; one too
  // small to cover both lenses, or a frame without pixels, leaves no mesh
  // rather than reading past the buffers or dividing by zero.
  if (count < kStitchedMapFloats || width <= 0 || height <= 0) {
    indexCount = 0;
    return;
  }
  BuildStitchedSphere(mapA, mapB, width, height);
}

// Pole axis +y, row 0 at the top; textured with an equirectangular frame.
void CBallModel::BuildPlainSphere() {
  for (int k = 0; k < kPlainRows; ++k) {
    const float theta = static_cast<float>(k) / 91.0f * render::kMeshPi;
    for (int l = 0; l < kColumns; ++l) {
      const float phi = static_cast<float>(l) / 180.0f * render::kMeshTwoPi - render::kMeshHalfPi;
      const int vertex = k * kColumns + l;
      SetPosition(positions, vertex, kPlainRadius * std::cos(phi) * std::sin(theta),
                  kPlainRadius * std::cos(theta), kPlainRadius * std::sin(phi) * std::sin(theta));
      uvA[2 * static_cast<std::size_t>(vertex)] = static_cast<float>(l) / 180.0f;
      uvA[2 * static_cast<std::size_t>(vertex) + 1] = static_cast<float>(k) / 91.0f;
    }
  }
  indexCount = render::TriangulateGrid(indices, kPlainRows, kSlices);
}

// Pole axis +x (lens A's axis), rows 2 degrees apart down to -x (lens B's).
// Each lens map is read row-major over the sphere rows it covers: lens A's
// over rows 0..51, lens B's over rows 39..90. The seam shader gives a lens
// weight 0 outside its rows, so the rest of uvA and uvB is never sampled.
void CBallModel::BuildStitchedSphere(const float* mapA, const float* mapB, int width, int height) {
  for (int k = 0; k < kStitchedRows; ++k) {
    const float theta = static_cast<float>(k) / 90.0f * render::kMeshPi;
    for (int l = 45; l < 45 + kColumns; ++l) {
      const float phi = static_cast<float>(l) / 180.0f * render::kMeshTwoPi - render::kMeshHalfPi;
      SetPosition(positions, k * kColumns + (l - 45), std::cos(theta),
                  std::sin(phi) * std::sin(theta), std::cos(phi) * std::sin(theta));
    }
  }
  const int mapPoints = kLensMapRows * kColumns;
  for (int point = 0; point < mapPoints; ++point) {
    render::SetMapUv(uvA, point, mapA, point, width, height);
    render::SetMapUv(uvB, kLensBFirstRow * kColumns + point, mapB, point, width, height);
  }
  indexCount = render::TriangulateGrid(indices, kStitchedRows, kSlices);
}

void CBallModel::NormalizeYaw() {
  if (!std::isfinite(yaw)) yaw = 0.0f;
  if (yaw < 0.0f) {
    yaw = 360.0f;
  } else if (yaw > 360.0f) {
    yaw = 0.0f;
  }
}

void CBallModel::ClampPitch() {
  if (pitchLimited) {
    if (upsideDown) {
      if (pitch < 90.0f) pitch = 90.0f;
      if (pitch > 270.0f) pitch = 270.0f;
    } else {
      if (pitch > 90.0f) pitch = 90.0f;
      if (pitch < -90.0f) pitch = -90.0f;
    }
  }
  pitch = render::WholeDegreeRemainder(pitch);
}

void CBallModel::ResetView() {
  fov = defaultFov;
  yaw = 0.0f;
  pitch = upsideDown ? 180.0f : defaultPitch;
  resetPending = false;
}

void CBallModel::SetEyeZ(float value) { eyeZ = value; }
