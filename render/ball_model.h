#pragma once
// CBallModel, the sphere of the Sphere and Tile views: 180 x 91 quads,
// either a plain sphere for equirectangular frames or, from the two lens
// maps of a dual-lens camera, a stitched sphere with one texture-coordinate
// set per lens.
#include "render/shape_model.h"

class CBallModel : public CShapeModel {
 public:
  explicit CBallModel(float diagonal);

  // Plain sphere when either map is null or count <= 0; stitched sphere
  // otherwise, which needs count >= 18824 (52 map rows) and a frame size
  // of at least 1 x 1, or the mesh is left empty (indexCount 0).
  void BuildMesh(const float* mapA, int count, int width, int height, const float* mapB) override;
  // Below 0 becomes 360, above 360 becomes 0.
  void NormalizeYaw() override;
  // The Tile limits when pitchLimited, then whole degrees modulo 360.
  void ClampPitch() override;
  void ResetView() override;
  void SetEyeZ(float value) override;

  float defaultPitch = 0.0f;
  bool upsideDown = false;
  bool pitchLimited = false;

 private:
  void BuildPlainSphere();
  void BuildStitchedSphere(const float* mapA, const float* mapB, int width, int height);
};
