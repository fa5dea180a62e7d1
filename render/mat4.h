#pragma once
// 4x4 matrices for the renderer's model and projection uniforms: 16 floats
// in column-major order (row i, column j at index 4 * j + i), the layout
// glUniformMatrix4fv takes untransposed. Angles are in degrees. All
// arithmetic is in 32-bit floats, in the order written in mat4.cpp, so the
// renderer's matrices are reproducible bit for bit.
#include <array>

using Mat4 = std::array<float, 16>;

// m becomes the identity.
void IdentityM(Mat4& m);

// m becomes the perspective frustum matrix. Degenerate planes print a
// message to standard output and the matrix is computed all the same.
void FrustumM(Mat4& m, float left, float right, float bottom, float top, float nearPlane,
              float farPlane);

// m becomes m x (the frustum of a vertical field of view fovy).
void PerspectiveM(Mat4& m, float fovy, float aspect, float nearPlane, float farPlane);

// m becomes the view matrix of a camera at eye looking at centre.
void LookAtM(Mat4& m, float eyeX, float eyeY, float eyeZ, float centreX, float centreY,
             float centreZ, float upX, float upY, float upZ);

// m becomes m x LookAtM(...).
void MultiplyLookAtM(Mat4& m, float eyeX, float eyeY, float eyeZ, float centreX, float centreY,
                     float centreZ, float upX, float upY, float upZ);

// m becomes m x (translation by x, y, z).
void TranslateM(Mat4& m, float x, float y, float z);

// m becomes the rotation by angle about the axis (x, y, z).
void RotateM(Mat4& m, float angle, float x, float y, float z);

// result becomes lhs x rhs. result may be lhs or rhs: the product is formed
// in a temporary first.
void MultiplyMM(Mat4& result, const Mat4& lhs, const Mat4& rhs);
