#pragma once
// Helpers for the mesh tests: reading vertices back from a model, labelled
// lens maps whose points name their own row and column, and geometric
// checks of a whole mesh.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <vector>

#include "render/ball_model.h"
#include "render/half_ball_model.h"
#include "render/indome_model.h"
#include "render/layer_model.h"
#include "render/shape_model.h"

namespace render_test {

inline constexpr int kMapColumns = 181;
inline constexpr int kLensMapFloats = 18824;  // 52 rows, what the renderer passes

struct Vec3 {
  double x;
  double y;
  double z;
};

inline int Columns(const CShapeModel& model) { return model.slices + 1; }

inline Vec3 Vertex(const CShapeModel& model, int row, int column) {
  const std::size_t n = static_cast<std::size_t>(row * Columns(model) + column);
  return {model.positions[3 * n], model.positions[3 * n + 1], model.positions[3 * n + 2]};
}

struct Uv {
  float u;
  float v;
};

inline Uv UvAt(const CShapeModel& model, const std::vector<float>& uv, int row, int column) {
  const std::size_t n = static_cast<std::size_t>(row * Columns(model) + column);
  return {uv[2 * n], uv[2 * n + 1]};
}

// A lens map buffer of 52 rows whose point (row r, column c) is
// (xOffset + c mod 180, yOffset + r): like a real map, column 180 repeats
// column 0.
inline std::vector<float> LabelledMap(float xOffset, float yOffset) {
  std::vector<float> map(kLensMapFloats);
  for (int row = 0; row < 52; ++row) {
    for (int column = 0; column < kMapColumns; ++column) {
      const std::size_t n = static_cast<std::size_t>(row * kMapColumns + column);
      map[2 * n] = xOffset + static_cast<float>(column % 180);
      map[2 * n + 1] = yOffset + static_cast<float>(row);
    }
  }
  return map;
}

inline double Length(const Vec3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// Counts the triangles among the first indexCount indices that face the
// centre (their normal points inward). Triangles of next to no area (at
// the poles) have no meaningful normal and are skipped.
inline int InwardTriangles(const CShapeModel& model) {
  int inward = 0;
  for (int t = 0; t + 2 < model.indexCount; t += 3) {
    Vec3 p[3];
    for (int i = 0; i < 3; ++i) {
      const std::size_t n = model.indices[static_cast<std::size_t>(t + i)];
      p[i] = {model.positions[3 * n], model.positions[3 * n + 1], model.positions[3 * n + 2]};
    }
    const Vec3 a{p[1].x - p[0].x, p[1].y - p[0].y, p[1].z - p[0].z};
    const Vec3 b{p[2].x - p[0].x, p[2].y - p[0].y, p[2].z - p[0].z};
    const Vec3 normal{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    if (Length(normal) < 1e-9) continue;
    const Vec3 centroid{(p[0].x + p[1].x + p[2].x) / 3, (p[0].y + p[1].y + p[2].y) / 3,
                        (p[0].z + p[1].z + p[2].z) / 3};
    if (normal.x * centroid.x + normal.y * centroid.y + normal.z * centroid.z < 0) ++inward;
  }
  return inward;
}

// The summed area of the triangles in use: a mesh that covers its surface
// once, without gaps or overlaps, has the area of that surface.
inline double SurfaceArea(const CShapeModel& model) {
  double area = 0.0;
  for (int t = 0; t + 2 < model.indexCount; t += 3) {
    Vec3 p[3];
    for (int i = 0; i < 3; ++i) {
      const std::size_t n = model.indices[static_cast<std::size_t>(t + i)];
      p[i] = {model.positions[3 * n], model.positions[3 * n + 1], model.positions[3 * n + 2]};
    }
    const Vec3 a{p[1].x - p[0].x, p[1].y - p[0].y, p[1].z - p[0].z};
    const Vec3 b{p[2].x - p[0].x, p[2].y - p[0].y, p[2].z - p[0].z};
    area += Length({a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}) / 2.0;
  }
  return area;
}

inline constexpr double kPi = 3.14159265358979323846;

// The largest index in use, or -1 for an empty mesh.
inline int LargestIndex(const CShapeModel& model) {
  int largest = -1;
  for (int t = 0; t < model.indexCount; ++t)
    largest = std::max(largest, static_cast<int>(model.indices[static_cast<std::size_t>(t)]));
  return largest;
}

enum class Kind { Ball, HalfBall, Indome, Layer };

inline std::unique_ptr<CShapeModel> MakeModel(Kind kind, float diagonal = 1000.0f) {
  switch (kind) {
    case Kind::Ball:
      return std::make_unique<CBallModel>(diagonal);
    case Kind::HalfBall:
      return std::make_unique<CHalfBallModel>(diagonal);
    case Kind::Indome:
      return std::make_unique<CIndomeModel>(diagonal);
    case Kind::Layer:
      return std::make_unique<CLayerModel>(diagonal);
  }
  return nullptr;
}

// Each concrete class keeps its own upside-down flag.
inline void SetUpsideDownFlag(CShapeModel& model, bool flag) {
  if (auto* ball = dynamic_cast<CBallModel*>(&model)) ball->upsideDown = flag;
  if (auto* halfBall = dynamic_cast<CHalfBallModel*>(&model)) halfBall->upsideDown = flag;
  if (auto* indome = dynamic_cast<CIndomeModel*>(&model)) indome->upsideDown = flag;
  if (auto* layer = dynamic_cast<CLayerModel*>(&model)) layer->upsideDown = flag;
}

}  // namespace render_test
