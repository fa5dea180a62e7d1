#include "render/shape_model.h"

#include <cmath>
#include <cstddef>

namespace {

// Inertia below this many degrees a frame stops; above it fades by 2 % a
// frame. A speed that is not finite stops too, or it would stick forever.
float DecayedVelocity(float velocity) {
  if (!std::isfinite(velocity)) return 0.0f;
  if (velocity > -0.1f && velocity < 0.1f) return 0.0f;
  return velocity * 0.98f;
}

}  // namespace

CShapeModel::CShapeModel(float diagonal, std::int16_t gridSlices, std::int16_t gridStacks)
    : viewDiagonal(diagonal),
      halfDiagonal(diagonal / 2.0f),
      slices(gridSlices),
      stacks(gridStacks) {
  const auto vertices = static_cast<std::size_t>(VertexCount());
  indices.assign(static_cast<std::size_t>(stacks) * static_cast<std::size_t>(slices) * 6u, 0);
  uvA.assign(vertices * 2u, 0.0f);
  positions.assign(vertices * 3u, 0.0f);
}

CShapeModel::~CShapeModel() = default;

float CShapeModel::GetYaw() const { return yaw; }

float CShapeModel::GetPitch() const { return pitch; }

void CShapeModel::SetFov(float value) {
  resetPending = false;
  fov = value;
  if (fov < minFov) fov = minFov;
  if (fov > maxFov) fov = maxFov;
}

void CShapeModel::Tick(bool /*upsideDownFlag*/) {
  if (resetPending) ResetView();
  yawVelocity = DecayedVelocity(yawVelocity);
  pitchVelocity = DecayedVelocity(pitchVelocity);
  yaw += yawVelocity;
  NormalizeYaw();
  pitch += pitchVelocity;
  ClampPitch();
}

void CShapeModel::SetEyeZ(float /*value*/) {}
