/*
 * Uses the shared dome mesh but keeps the pitch within a band that depends on upsideDown. Yaw
 * stays free and is only reduced to whole degrees.
 */
#include "render/indome_model.h"

#include "render/dome_mesh.h"
#include "render/view_angles.h"

CIndomeModel::CIndomeModel(float diagonal) : CShapeModel(diagonal, 180, 48) {
  eyeZ = -1.3f;
  nearPlane = 0.1f;
  pitch = 0.0f;
}

void CIndomeModel::BuildMesh(const float* mapA, int count, int width, int height,
                             const float* /*mapB*/) {
  render::BuildDome(*this, mapA, count, width, height);
}

void CIndomeModel::NormalizeYaw() { yaw = render::WholeDegreeRemainder(yaw); }

void CIndomeModel::ClampPitch() {
  if (upsideDown) {
    if (pitch > 175.0f) {
      pitch = 175.0f;
    } else if (pitch <= 115.0f) {
      pitch = 115.0f;
    }
  } else {
    if (pitch < 5.0f) {
      pitch = 5.0f;
    } else if (pitch > 65.0f) {
      pitch = 65.0f;
    }
  }
  pitch = render::WholeDegreeRemainder(pitch);
}

void CIndomeModel::ResetView() {
  fov = defaultFov;
  yaw = 0.0f;
  // Both values lie just outside the band, so the next ClampPitch moves 0 to 5, or 180 to 175 when
  // turned over.
  pitch = upsideDown ? 180.0f : 0.0f;
  resetPending = false;
  yawVelocity = 0.0f;
  pitchVelocity = 0.0f;
}
