/*
 * Puts the shared dome into a model of 180 slices and 48 stacks and reduces yaw and pitch to whole
 * degrees, with no limit on pitch.
 */
#include "render/half_ball_model.h"

#include "render/dome_mesh.h"
#include "render/view_angles.h"

CHalfBallModel::CHalfBallModel(float diagonal) : CShapeModel(diagonal, 180, 48) {
  eyeZ = -1.3f;
  nearPlane = 0.1f;
  pitch = defaultPitch;
}

void CHalfBallModel::BuildMesh(const float* mapA, int count, int width, int height,
                               const float* /*mapB*/) {
  render::BuildDome(*this, mapA, count, width, height);
}

void CHalfBallModel::NormalizeYaw() { yaw = render::WholeDegreeRemainder(yaw); }

void CHalfBallModel::ClampPitch() { pitch = render::WholeDegreeRemainder(pitch); }

void CHalfBallModel::ResetView() {
  fov = defaultFov;
  yaw = 0.0f;
  // With defaultPitch at 90, the turned-over view resets to 270.
  pitch = upsideDown ? defaultPitch + 180.0f : defaultPitch;
  resetPending = false;
}
