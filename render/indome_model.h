#pragma once
// CIndomeModel, the Indome view: the dome mesh of the Halfball view with
// the pitch held near the horizon (5..65 degrees, 115..175 turned over).
#include "render/shape_model.h"

class CIndomeModel : public CShapeModel {
 public:
  explicit CIndomeModel(float diagonal);

  // The dome from map A; map B is ignored.
  void BuildMesh(const float* mapA, int count, int width, int height, const float* mapB) override;
  // Whole degrees modulo 360.
  void NormalizeYaw() override;
  // The Indome limits, then whole degrees modulo 360.
  void ClampPitch() override;
  // Also stops any inertia.
  void ResetView() override;

  bool upsideDown = false;
};
