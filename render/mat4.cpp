/*
 * Builds the renderer's 4x4 matrices, each function writing into the matrix it is given. The
 * frustum and the camera view fill a matrix outright; their multiplying forms build one in a
 * temporary and pass it to MultiplyMM as the right-hand factor, so it acts on a point before what
 * m already held. A translation multiplies on the right too, but in place, while a rotation
 * replaces m. No state is kept between calls, so only the order of the products matters.
 */
#include "render/mat4.h"

#include <cmath>

#include "platform/trace.h"

namespace {

// Degrees to radians for RotateM, and half a field of view in radians per
// degree (pi / 360) for PerspectiveM.
constexpr float kRadiansPerDegree = 0.017453292f;
constexpr double kHalfRadiansPerDegree = 0.008726646259971648;

struct Vec3 {
  float x;
  float y;
  float z;
};

Vec3 Cross(const Vec3& a, const Vec3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// The vector must not be zero: its length is a divisor, and an infinite inverse times 0 gives NaN.
Vec3 Normalised(const Vec3& v) {
  const float inverseLength = 1.0f / std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return {v.x * inverseLength, v.y * inverseLength, v.z * inverseLength};
}

void ReportDegenerateFrustum(float left, float right, float bottom, float top, float nearPlane,
                             float farPlane) {
  if (left == right) platform::Trace("FrustumM:left == right");
  if (top == bottom) platform::Trace("FrustumM:top == bottom");
  if (nearPlane == farPlane) platform::Trace("FrustumM:near == far");
  if (nearPlane <= 0.0f) platform::Trace("FrustumM:near <= 0.0f");
  if (farPlane <= 0.0f) platform::Trace("FrustumM:far <= 0.0f");
}

// Fills only the upper 3x3 part, so RotateM sets the last row and column first. With 120 degrees
// about (1, 1, 1), nc is 1.5 and column 0 comes out as about (0, 1, 0): x is turned onto y.
void SetAxisRotation(Mat4& m, float x, float y, float z, float sinA, float cosA) {
  // An axis whose length is exactly 1 skips the division, which could only add rounding.
  if (std::sqrt(x * x + y * y + z * z) != 1.0f) {
    const Vec3 axis = Normalised({x, y, z});
    x = axis.x;
    y = axis.y;
    z = axis.z;
  }
  const float nc = 1.0f - cosA;
  const float xy = x * y;
  const float yz = y * z;
  const float zx = z * x;
  const float xs = x * sinA;
  const float ys = y * sinA;
  const float zs = z * sinA;
  m[0] = x * x * nc + cosA;
  m[4] = xy * nc - zs;
  m[8] = zx * nc + ys;
  m[1] = xy * nc + zs;
  m[5] = y * y * nc + cosA;
  m[9] = yz * nc - xs;
  m[2] = zx * nc - ys;
  m[6] = yz * nc + xs;
  m[10] = z * z * nc + cosA;
}

}  // namespace

void IdentityM(Mat4& m) {
  m.fill(0.0f);
  m[0] = m[5] = m[10] = m[15] = 1.0f;
}

void FrustumM(Mat4& m, float left, float right, float bottom, float top, float nearPlane,
              float farPlane) {
  ReportDegenerateFrustum(left, right, bottom, top, nearPlane, farPlane);
  const float rw = 1.0f / (right - left);
  const float rh = 1.0f / (top - bottom);
  const float rd = 1.0f / (nearPlane - farPlane);
  m.fill(0.0f);
  m[0] = 2.0f * nearPlane * rw;
  m[5] = 2.0f * nearPlane * rh;
  m[8] = (right + left) * rw;
  m[9] = (top + bottom) * rh;
  // Maps z = -near to -1 and z = -far to 1 after the division by w = -z. Near 1 and far 3 give rd
  // = -0.5, m[10] = -2 and m[14] = -3; z = -3 then yields 3 / 3 = 1.
  m[10] = (farPlane + nearPlane) * rd;
  m[11] = -1.0f;
  m[14] = 2.0f * farPlane * nearPlane * rd;
}

// A fovy of 90 gives t = 1; with aspect 2 and near 1 the planes are -2, 2, -1 and 1.
void PerspectiveM(Mat4& m, float fovy, float aspect, float nearPlane, float farPlane) {
  const auto t = static_cast<float>(std::tan(static_cast<double>(fovy) * kHalfRadiansPerDegree));
  const float top = t * nearPlane;
  const float bottom = -top;
  const float left = bottom * aspect;
  const float right = top * aspect;
  Mat4 frustum{};
  FrustumM(frustum, left, right, bottom, top, nearPlane, farPlane);
  MultiplyMM(m, m, frustum);
}

void LookAtM(Mat4& m, float eyeX, float eyeY, float eyeZ, float centreX, float centreY,
             float centreZ, float upX, float upY, float upZ) {
  const Vec3 f = Normalised({centreX - eyeX, centreY - eyeY, centreZ - eyeZ});
  // The up vector must not be parallel to the line of sight, or the cross product is zero and
  // cannot be normalised.
  const Vec3 s = Normalised(Cross(f, {upX, upY, upZ}));
  // Needs no normalising, as s and f are perpendicular unit vectors.
  const Vec3 u = Cross(s, f);
  m = {s.x,  u.x,  -f.x, 0.0f,  //
       s.y,  u.y,  -f.y, 0.0f,  //
       s.z,  u.z,  -f.z, 0.0f,  //
       0.0f, 0.0f, 0.0f, 1.0f};
  TranslateM(m, -eyeX, -eyeY, -eyeZ);
}

void MultiplyLookAtM(Mat4& m, float eyeX, float eyeY, float eyeZ, float centreX, float centreY,
                     float centreZ, float upX, float upY, float upZ) {
  Mat4 view{};
  LookAtM(view, eyeX, eyeY, eyeZ, centreX, centreY, centreZ, upX, upY, upZ);
  MultiplyMM(m, m, view);
}

void TranslateM(Mat4& m, float x, float y, float z) {
  // Only the last column is written and only the other three are read, so no temporary is needed.
  for (int i = 0; i < 4; ++i) m[12 + i] += m[i] * x + m[4 + i] * y + m[8 + i] * z;
}

void RotateM(Mat4& m, float angle, float x, float y, float z) {
  const float a = angle * kRadiansPerDegree;
  const float sinA = std::sin(a);
  const float cosA = std::cos(a);
  m[3] = m[7] = m[11] = m[12] = m[13] = m[14] = 0.0f;
  m[15] = 1.0f;
  // The main axes are matched exactly to give true zeros and ones; (0, 0, -1) takes the general
  // branch.
  if (x == 1.0f && y == 0.0f && z == 0.0f) {
    m[5] = m[10] = cosA;
    m[6] = sinA;
    m[9] = -sinA;
    m[1] = m[2] = m[4] = m[8] = 0.0f;
    m[0] = 1.0f;
  } else if (x == 0.0f && y == 1.0f && z == 0.0f) {
    m[0] = m[10] = cosA;
    m[8] = sinA;
    m[2] = -sinA;
    m[1] = m[4] = m[6] = m[9] = 0.0f;
    m[5] = 1.0f;
  } else if (x == 0.0f && y == 0.0f && z == 1.0f) {
    m[0] = m[5] = cosA;
    m[1] = sinA;
    m[4] = -sinA;
    m[2] = m[6] = m[8] = m[9] = 0.0f;
    m[10] = 1.0f;
  } else {
    SetAxisRotation(m, x, y, z, sinA, cosA);
  }
}

void MultiplyMM(Mat4& result, const Mat4& lhs, const Mat4& rhs) {
  Mat4 product{};
  for (int column = 0; column < 4; ++column) {
    const float r0 = rhs[4 * column];
    const float r1 = rhs[4 * column + 1];
    const float r2 = rhs[4 * column + 2];
    const float r3 = rhs[4 * column + 3];
    for (int row = 0; row < 4; ++row) {
      float sum = lhs[row] * r0;
      sum += lhs[4 + row] * r1;
      sum += lhs[8 + row] * r2;
      sum += lhs[12 + row] * r3;
      product[4 * column + row] = sum;
    }
  }
  result = product;
}
