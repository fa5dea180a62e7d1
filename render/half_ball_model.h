#pragma once
// CHalfBallModel, the Halfball view: the dome seen from outside, pitch free,
// reset to look down on the pole.
#include "render/shape_model.h"

class CHalfBallModel : public CShapeModel {
 public:
  explicit CHalfBallModel(float diagonal);

  // The dome from map A; map B is ignored.
  void BuildMesh(const float* mapA, int count, int width, int height, const float* mapB) override;
  // Whole degrees modulo 360.
  void NormalizeYaw() override;
  void ClampPitch() override;
  void ResetView() override;

  float defaultPitch = 90.0f;
  bool upsideDown = false;
};
