#pragma once
// CLayerModel, the Layer view: a flat grid of 90 x 79 quads that unrolls
// the ring 18..96 degrees off the axis of a single-lens camera's map into
// two stacked half-turn strips. It is always drawn at yaw 0 and pitch 180;
// turning it shifts its own copy of the lens map by whole columns (2
// degrees each) instead.
#include <vector>

#include "render/shape_model.h"
#include "stitch/lens_map.h"

class CLayerModel : public CShapeModel {
 public:
  explicit CLayerModel(float diagonal);

  float GetYaw() const override;    // always 0
  float GetPitch() const override;  // always 180
  // Sets fov to 80 and, given map A, keeps a copy of its first 49 rows and
  // builds the strips from it (turned over while upsideDown). A map of
  // fewer than 49 rows (count < 17738) or a frame without pixels leaves no
  // mesh (indexCount 0). Map B is ignored.
  void BuildMesh(const float* mapA, int count, int width, int height, const float* mapB) override;
  // A yaw that differs from the last frame's becomes a shift of the map by
  // its whole degrees in columns; yaw then returns to 0.
  void NormalizeYaw() override;
  void ClampPitch() override;  // pitch = 180
  // One step of the zoom back to defaultFov, 1 degree a frame.
  void ResetView() override;
  // The base step, then a turn-over when flag differs from upsideDown.
  void Tick(bool upsideDownFlag) override;

  int textureWidth = 0;
  int textureHeight = 0;
  bool upsideDown = false;
  bool uvDirty = false;  // uvA changed since the renderer last bound it
  float lastShift = 0.0f;
  // The map as shifted so far, and its half turn for the upside-down view.
  // Empty until the first BuildMesh with a map.
  std::vector<stitch::MapPoint> workMap;
  std::vector<stitch::MapPoint> flippedMap;
  std::int32_t mapFloatCount = 0;

 private:
  void ShiftMap(int columns);
  void BuildPositions();
  void BuildUvFrom(const std::vector<stitch::MapPoint>& map);
  void BuildUvForOrientation();
};
