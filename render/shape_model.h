#pragma once
// CShapeModel, the base of the renderer's meshes: a triangle mesh as plain
// arrays (handed to GL as client-side vertex arrays) together with the
// camera state of one view (field of view, yaw, pitch, inertia).
//
// Models hold no lock. The renderer serialises Tick and the draw with the
// navigation code that writes fov, yaw, pitch, the velocities and
// resetPending from the window thread.
#include <cstdint>
#include <vector>

class CShapeModel {
 public:
  virtual ~CShapeModel();
  CShapeModel(const CShapeModel&) = delete;
  CShapeModel& operator=(const CShapeModel&) = delete;

  // The angles the renderer builds the model matrix from.
  virtual float GetYaw() const;
  virtual float GetPitch() const;
  // Builds the mesh from the lens maps: mapA and mapB hold count floats each
  // (x, y pairs in source pixels, 181 per map row); width and height turn
  // pixels into texture coordinates. Either map may be null. A later call
  // overwrites the geometry in place.
  virtual void BuildMesh(const float* mapA, int count, int width, int height,
                         const float* mapB) = 0;
  virtual void NormalizeYaw() = 0;
  virtual void ClampPitch() = 0;
  // Puts the view back to its start (the layer takes one step of it a call).
  virtual void ResetView() = 0;
  // Sets fov within [minFov, maxFov] and cancels a pending reset.
  virtual void SetFov(float value);
  // One frame: a pending reset, the inertia step, then yaw and pitch rules.
  virtual void Tick(bool upsideDownFlag);
  virtual void SetEyeZ(float value);

  std::vector<std::uint16_t> indices;  // GL_TRIANGLES, GL_UNSIGNED_SHORT
  std::int32_t indexCount = 0;         // indices in use; 0 until built
  std::vector<float> uvA;              // 2 per vertex, attribute a_UV
  std::vector<float> uvB;              // 2 per vertex, a_UVB; empty but on spheres
  std::vector<float> positions;        // 3 per vertex, a_Position

  float fov = 90.0f;
  float yaw = 0.0f;
  float pitch = 0.0f;
  float eyeZ = 0.0f;
  float viewDiagonal = 0.0f;
  float yawVelocity = 0.0f;
  float pitchVelocity = 0.0f;
  float halfDiagonal = 0.0f;
  float nearPlane = 0.0f;
  bool resetPending = false;

  float maxFov = 120.0f;
  float minFov = 60.0f;
  float defaultFov = 90.0f;
  std::int16_t slices = 0;
  std::int16_t stacks = 0;

 protected:
  // Allocates the arrays for (stacks + 1) x (slices + 1) vertices and
  // stacks x slices x 6 indices; diagonal is the video window's in pixels.
  CShapeModel(float diagonal, std::int16_t gridSlices, std::int16_t gridStacks);

  int VertexCount() const { return (stacks + 1) * (slices + 1); }
};
