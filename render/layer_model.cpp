/*
 * Shows a single-lens map as two flat strips, one above the other. BuildMesh copies the map into
 * workMap, and uvA is derived from that copy, by way of flippedMap when upsideDown is set. Turning
 * the view moves the map's columns instead of the mesh: NormalizeYaw hands yaw to ShiftMap and
 * zeroes it, while GetYaw and GetPitch return constants. NormalizeYaw and Tick set uvDirty before
 * they have the coordinates redone.
 */
#include "render/layer_model.h"

#include <cmath>
#include <cstddef>
#include <limits>

#include "render/mesh_grid.h"
#include "render/view_angles.h"
#include "stitch/map_utilities.h"

namespace {

constexpr std::int16_t kSlices = 90;
constexpr std::int16_t kStacks = 79;
constexpr int kColumns = kSlices + 1;
constexpr int kRows = kStacks + 1;
constexpr int kLowerStripRows = 40;  // rows 0..39; rows 40..79 are the upper strip

// The layer works on a single-lens map: 49 rows of 181 points.
constexpr int kMapRows = stitch::kSingleLensMapRows;
constexpr int kMapPoints = kMapRows * render::kMapColumns;
constexpr int kMapFloats = kMapPoints * 2;  // 17738
constexpr int kFirstMapRow = 9;             // the strips show map rows 9..48

// Negating the smallest int would overflow, so it becomes the largest instead.
int Negated(int value) {
  return value == std::numeric_limits<int>::min() ? std::numeric_limits<int>::max() : -value;
}

}  // namespace

CLayerModel::CLayerModel(float diagonal) : CShapeModel(diagonal, kSlices, kStacks) {
  eyeZ = -1.0f;
  nearPlane = 0.1f;
  pitch = 180.0f;
}

float CLayerModel::GetYaw() const { return 0.0f; }

float CLayerModel::GetPitch() const { return 180.0f; }

void CLayerModel::BuildMesh(const float* mapA, int count, int width, int height,
                            const float* /*mapB*/) {
  fov = 80.0f;
  textureWidth = width;
  textureHeight = height;
  mapFloatCount = count;
  // Without a map the mesh and workMap stay as they were, though the fov, frame size and count
  // above have already changed.
  if (mapA == nullptr || count <= 0) return;
  // The copy below reads 17738 floats and the coordinates are divided by the frame size, so a
  // shorter map or an empty frame leaves nothing to draw.
  if (count < kMapFloats || width <= 0 || height <= 0) {
    indexCount = 0;
    return;
  }
  workMap.resize(kMapPoints);
  flippedMap.resize(kMapPoints);
  for (int n = 0; n < kMapPoints; ++n)
    workMap[static_cast<std::size_t>(n)] = {mapA[2 * n], mapA[2 * n + 1]};
  BuildPositions();
  BuildUvForOrientation();
  indexCount = render::TriangulateGrid(indices, kRows, kSlices);
}

// Both strips run from x = +0.465 to -0.465; the lower one from
// y = -0.4875 to 0, the upper one from 0 to 0.4875.
void CLayerModel::BuildPositions() {
  for (int k = 0; k < kRows; ++k) {
    // Rows 39 and 40 both land on y = 0. The strips meet there but keep separate vertices, as each
    // needs its own texture coordinates.
    const int stripRow = k < kLowerStripRows ? k - 39 : k - 40;
    const float y = static_cast<float>(stripRow) / 80.0f;
    for (int l = 0; l < kColumns; ++l) {
      float* position = positions.data() + 3 * static_cast<std::size_t>(k * kColumns + l);
      position[0] = -(static_cast<float>(l - 45) / 90.0f) * 0.93f;
      position[1] = y;
      position[2] = 0.0f;
    }
  }
}

// The lower strip shows map rows 9..48 of columns 0..90, the upper strip
// the same rows of columns 90..180.
void CLayerModel::BuildUvFrom(const std::vector<stitch::MapPoint>& map) {
  const auto width = static_cast<float>(textureWidth);
  const auto height = static_cast<float>(textureHeight);
  for (int k = 0; k < kRows; ++k) {
    // Both strips start at map row 9: k = 40 gives 40 - 31 = 9, and k = 79 gives 48. Column 90 is
    // used twice, as the last of the lower strip and the first of the upper.
    const int mapRow = k < kLowerStripRows ? k + kFirstMapRow : k - 31;
    const int firstColumn = k < kLowerStripRows ? 0 : 90;
    for (int l = 0; l < kColumns; ++l) {
      const stitch::MapPoint& point =
          map[static_cast<std::size_t>(mapRow * render::kMapColumns + firstColumn + l)];
      float* uv = uvA.data() + 2 * static_cast<std::size_t>(k * kColumns + l);
      uv[0] = point.x / width;
      uv[1] = point.y / height;
    }
  }
}

void CLayerModel::BuildUvForOrientation() {
  if (upsideDown) {
    // The half turn goes into a second buffer, so workMap keeps its own orientation and later
    // shifts still start from it.
    stitch::rotate_map_half_turn(workMap.data(), render::kMapColumns, kMapRows, flippedMap.data());
    BuildUvFrom(flippedMap);
  } else {
    BuildUvFrom(workMap);
  }
}

// Turned over, the strips run the other way, so the shift does too.
void CLayerModel::ShiftMap(int columns) {
  if (workMap.empty()) return;  // no map yet
  if (upsideDown) columns = Negated(columns);
  // Source and destination are the same buffer, so each shift starts from where the last one left
  // the map.
  stitch::shift_map_columns(workMap.data(), workMap.data(), render::kMapColumns, kMapRows, columns);
  BuildUvForOrientation();
}

void CLayerModel::NormalizeYaw() {
  if (yaw != lastShift) {
    uvDirty = true;
    lastShift = yaw;
    ShiftMap(render::TruncateToInt(yaw));
  }
  // The movement is now held in workMap, so yaw does not carry it any further.
  yaw = 0.0f;
}

void CLayerModel::ClampPitch() { pitch = 180.0f; }

// Moves fov by one per call instead of jumping, and resetPending stays set until fov is less than
// 1 away. From 5 above the default, the flag clears on the fifth call.
void CLayerModel::ResetView() {
  if (defaultFov < fov) fov -= 1.0f;
  if (defaultFov > fov) fov += 1.0f;
  if (std::fabs(fov - defaultFov) < 1.0f) resetPending = false;
}

void CLayerModel::Tick(bool upsideDownFlag) {
  CShapeModel::Tick(upsideDownFlag);
  if (upsideDownFlag != upsideDown) {
    // Set before ShiftMap, which reads it to pick the shift's direction and the map to draw from.
    upsideDown = upsideDownFlag;
    uvDirty = true;
    ShiftMap(render::TruncateToInt(lastShift));
  }
}
