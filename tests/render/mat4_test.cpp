/*
 * Checks the 4x4 float matrix functions for rotation, frustum, perspective, view, translation and
 * product. Matrices are column-major, so element 4 * column + row holds one entry and elements 12
 * to 14 hold the translation. Functions that overwrite their target are given one filled with 7 or
 * NaN, so a skipped element shows up; those that multiply onto their target are compared with
 * MultiplyMM, itself checked on a product worked out by hand. Expected values come from exact
 * quarter and third turns, closed forms and, where its headers are found, glm.
 */
#include "render/mat4.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#if __has_include(<glm/glm.hpp>)
// Defined just when the glm headers are found. The code that calls glm sits behind this macro, so
// the other tests still build without the library.
#define NIVARO_HAVE_GLM 1
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#endif

namespace {

// NaN compares unequal to everything, itself included, so an element left unwritten, or computed
// from the old content, fails both EXPECT_EQ and EXPECT_NEAR.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

Mat4 Filled(float value) {
  Mat4 m{};
  m.fill(value);
  return m;
}

// An arbitrary full matrix, so products exercise every term.
Mat4 Sample() {
  Mat4 m{};
  // The i * i % 7 term breaks the even spacing, and the bottom row is not 0, 0, 0, 1, so a product
  // that assumes an affine left operand gives a wrong result. For example m[3] = 0.75 - 1.5 + 0.2
  // = -0.55.
  for (int i = 0; i < 16; ++i)
    m[i] = 0.25f * static_cast<float>(i) - 1.5f + 0.1f * static_cast<float>(i * i % 7);
  return m;
}

// A tolerance of 0 asks for equal values, which suits two results reached by the same arithmetic.
// A NaN in either matrix fails at any tolerance.
void ExpectNear(const Mat4& actual, const Mat4& expected, float tolerance) {
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << "element " << i;
}

// Element (row, column) of a column-major matrix.
float At(const Mat4& m, int row, int column) { return m[4 * column + row]; }

// --- RotateM ---------------------------------------------------------------

struct RotationCase {
  const char* name;
  // In degrees; a positive angle turns counter-clockwise when seen from the tip of the axis.
  float angle;
  float x, y, z;
  // Each group of four numbers is one column, the image of one basis vector: in x90 the second
  // group 0, 0, 1, 0 says that y goes to +z.
  Mat4 expected;  // column-major
};

class RotateMCase : public testing::TestWithParam<RotationCase> {};

TEST_P(RotateMCase, BuildsTheRotationOverAnyPreviousContent) {
  const RotationCase& c = GetParam();
  Mat4 m = Filled(7.0f);  // every element must be written
  RotateM(m, c.angle, c.x, c.y, c.z);
  ExpectNear(m, c.expected, 1e-6f);
}

INSTANTIATE_TEST_SUITE_P(
    Axes, RotateMCase,
    testing::Values(
        // 90 degrees about x takes y to +z and z to -y.
        RotationCase{"x90", 90, 1, 0, 0, {1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1}},
        RotationCase{"y90", 90, 0, 1, 0, {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1}},
        RotationCase{"z90", 90, 0, 0, 1, {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
        RotationCase{"x180", 180, 1, 0, 0, {1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1}},
        RotationCase{"yMinus90", -90, 0, 1, 0, {0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 0, 1}},
        // Unnormalised and negative axes take the general branch.
        RotationCase{"x90LongAxis", 90, 2, 0, 0, {1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1}},
        RotationCase{"minusZ90", 90, 0, 0, -1, {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
        // 120 degrees about (1, 1, 1) cycles the axes: x -> y -> z -> x.
        RotationCase{"diagonal120", 120, 1, 1, 1, {0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 1}},
        RotationCase{"zero", 0, 0, 1, 0, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}),
    [](const testing::TestParamInfo<RotationCase>& test) { return std::string(test.param.name); });

TEST(RotateM, GeneralBranchMatchesTheAxisBranches) {
  const float axes[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  // Negative, small, fractional and more than half-turn angles make sine and cosine take both
  // signs, so a swapped sign in one branch cannot hide.
  for (const float angle : {-135.0f, 10.0f, 33.3f, 90.0f, 271.0f}) {
    for (const auto& axis : axes) {
      Mat4 exact{};
      RotateM(exact, angle, axis[0], axis[1], axis[2]);
      Mat4 scaled{};
      // Tripling the axis keeps its direction but makes its length 3, which leads to the general
      // branch. That branch has to normalise, or the result would differ from the unit-axis one.
      RotateM(scaled, angle, 3.0f * axis[0], 3.0f * axis[1], 3.0f * axis[2]);
      ExpectNear(scaled, exact, 1e-6f);
    }
  }
}

TEST(RotateM, AxisAndVectorsOfTheRotationStayOrthonormal) {
  Mat4 m{};
  RotateM(m, 47.0f, 0.3f, -0.5f, 0.8f);
  // Compares each pair of columns: a column with itself must give 1, two different columns 0.
  for (int a = 0; a < 3; ++a) {
    for (int b = 0; b < 3; ++b) {
      float dot = 0.0f;
      for (int row = 0; row < 3; ++row) dot += At(m, row, a) * At(m, row, b);
      EXPECT_NEAR(dot, a == b ? 1.0f : 0.0f, 1e-6f) << a << "," << b;
    }
  }
  // The axis itself is left in place.
  const float length = std::sqrt(0.3f * 0.3f + 0.5f * 0.5f + 0.8f * 0.8f);
  const float axis[3] = {0.3f / length, -0.5f / length, 0.8f / length};
  // Orthonormal columns alone would also fit a turn about some other axis. Requiring that the
  // matrix maps the axis to itself ties the result to the axis asked for.
  for (int row = 0; row < 3; ++row) {
    const float image = At(m, row, 0) * axis[0] + At(m, row, 1) * axis[1] + At(m, row, 2) * axis[2];
    EXPECT_NEAR(image, axis[row], 1e-6f);
  }
}

// --- FrustumM and PerspectiveM ------------------------------------------------

TEST(PerspectiveM, NinetyDegreesOnIdentity) {
  Mat4 m{};
  // PerspectiveM multiplies onto what the matrix already holds, so it needs the identity here;
  // starting from the zero matrix would give zeros.
  IdentityM(m);
  PerspectiveM(m, 90.0f, 1.0f, 0.1f, 100.0f);
  EXPECT_NEAR(m[0], 1.0f, 1e-6f);
  EXPECT_NEAR(m[5], 1.0f, 1e-6f);
  // With near 0.1 and far 100, (f + n) / (n - f) is 100.1 / -99.9, and below 2 f n / (n - f) is 20
  // / -99.9.
  EXPECT_NEAR(m[10], -100.1f / 99.9f, 1e-6f);
  // This element copies -z into w, which gives the perspective divide.
  EXPECT_EQ(m[11], -1.0f);
  EXPECT_NEAR(m[14], -20.0f / 99.9f, 1e-6f);
  for (const int zero : {1, 2, 3, 4, 6, 7, 8, 9, 12, 13, 15}) EXPECT_EQ(m[zero], 0.0f) << zero;
}

struct PerspectiveCase {
  float fovy, aspect, nearPlane, farPlane;
  float m0, m5, m10, m14;  // from the closed form, in double
};

class PerspectiveMValues : public testing::TestWithParam<PerspectiveCase> {};

TEST_P(PerspectiveMValues, MatchTheClosedForm) {
  const PerspectiveCase c = GetParam();
  Mat4 m{};
  IdentityM(m);
  PerspectiveM(m, c.fovy, c.aspect, c.nearPlane, c.farPlane);
  // The tolerance scales with the expected value, since the table runs from about 0.2 to 1.73 and
  // a fixed one would be looser for the small entries.
  EXPECT_NEAR(m[0], c.m0, 2e-6f * std::fabs(c.m0));
  EXPECT_NEAR(m[5], c.m5, 2e-6f * std::fabs(c.m5));
  EXPECT_NEAR(m[10], c.m10, 2e-6f * std::fabs(c.m10));
  EXPECT_NEAR(m[14], c.m14, 2e-6f * std::fabs(c.m14));
}

// m5 = 1 / tan(fovy / 2), m0 = m5 / aspect, m10 = (f + n) / (n - f),
// m14 = 2 f n / (n - f); the renderer's fields of view and near planes.
INSTANTIATE_TEST_SUITE_P(RendererViews, PerspectiveMValues,
                         testing::Values(PerspectiveCase{126, 1, 0.5f, 100, 0.50952545f,
                                                         0.50952545f, -1.01005025f, -1.00502513f},
                                         PerspectiveCase{60, 1, 0.1f, 100, 1.73205081f, 1.73205081f,
                                                         -1.002002f, -0.2002002f},
                                         PerspectiveCase{80, 2, 0.1f, 100, 0.5958768f, 1.19175359f,
                                                         -1.002002f, -0.2002002f},
                                         PerspectiveCase{136, 0.5f, 0.5f, 100, 0.80805245f,
                                                         0.40402623f, -1.01005025f, -1.00502513f}));

TEST(PerspectiveM, MultipliesOntoTheGivenMatrix) {
  const Mat4 start = Sample();
  Mat4 m = start;
  PerspectiveM(m, 75.0f, 1.5f, 0.2f, 50.0f);
  Mat4 identity{};
  IdentityM(identity);
  Mat4 frustumOnly = identity;
  PerspectiveM(frustumOnly, 75.0f, 1.5f, 0.2f, 50.0f);
  Mat4 expected{};
  // The given matrix is the left factor, so the projection applies to a vector first. Swapping the
  // two would change the result, as the sample matrix does not commute with the frustum.
  MultiplyMM(expected, start, frustumOnly);
  ExpectNear(m, expected, 0.0f);
}

struct FrustumMessageCase {
  float left, right, bottom, top, nearPlane, farPlane;
  // The exact text expected on standard output, empty for a valid volume.
  const char* printed;
};

class FrustumMMessages : public testing::TestWithParam<FrustumMessageCase> {};

TEST_P(FrustumMMessages, PrintsEachProblemInOrderAndStillWritesTheMatrix) {
  const FrustumMessageCase c = GetParam();
  Mat4 m = Filled(kNaN);
  testing::internal::CaptureStdout();
  FrustumM(m, c.left, c.right, c.bottom, c.top, c.nearPlane, c.farPlane);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
  // Just the elements that are constant for every volume are checked. The others divide by right -
  // left, top - bottom or near - far, which are zero in some of these cases.
  for (const int zero : {1, 2, 3, 4, 6, 7, 12, 13, 15}) EXPECT_EQ(m[zero], 0.0f) << zero;
  EXPECT_EQ(m[11], -1.0f);
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, FrustumMMessages,
    testing::Values(FrustumMessageCase{-1, 1, -1, 1, 1, 10, ""},
                    FrustumMessageCase{2, 2, -1, 1, 1, 10, "FrustumM:left == right"},
                    FrustumMessageCase{-1, 1, 3, 3, 1, 10, "FrustumM:top == bottom"},
                    FrustumMessageCase{-1, 1, -1, 1, 5, 5, "FrustumM:near == far"},
                    FrustumMessageCase{-1, 1, -1, 1, 0, 10, "FrustumM:near <= 0.0f"},
                    FrustumMessageCase{-1, 1, -1, 1, 1, -10, "FrustumM:far <= 0.0f"},
                    // Several at once, each printed without a line end.
                    FrustumMessageCase{0, 0, 0, 0, 0, 0,
                                       "FrustumM:left == rightFrustumM:top == bottom"
                                       "FrustumM:near == farFrustumM:near <= 0.0f"
                                       "FrustumM:far <= 0.0f"}));

TEST(FrustumM, AsymmetricVolume) {
  Mat4 m = Filled(kNaN);
  // The width is 4, the height 3 and the depth 4, so m[0] = 2 * 2 / 4 = 1 and m[5] = 4 / 3. The
  // off-centre terms are m[8] = (3 - 1) / 4 = 0.5 and m[9] = (1 - 2) / 3. Depth gives m[10] = 8 /
  // -4 = -2 and m[14] = 24 / -4 = -6.
  FrustumM(m, -1.0f, 3.0f, -2.0f, 1.0f, 2.0f, 6.0f);
  const Mat4 expected = {1.0f,  0,
                         0,     0,  //
                         0,     4.0f / 3.0f,
                         0,     0,  //
                         0.5f,  -1.0f / 3.0f,
                         -2.0f, -1,  //
                         0,     0,
                         -6.0f, 0};
  ExpectNear(m, expected, 1e-6f);
}

// --- LookAtM, TranslateM, MultiplyMM ---------------------------------------

TEST(LookAtM, RendererCamera) {
  Mat4 m = Filled(kNaN);
  // The origin must land at z = -1.3 in view space, in front of a camera that looks along -z;
  // looking along world +z puts world +x on the left, hence the -1.
  LookAtM(m, 0.0f, 0.0f, -1.3f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f);
  // s = (-1, 0, 0), u = (0, 1, 0), f = (0, 0, 1).
  const Mat4 expected = {-1, 0, 0,     0,  //
                         0,  1, 0,     0,  //
                         0,  0, -1,    0,  //
                         0,  0, -1.3f, 1};
  ExpectNear(m, expected, 1e-7f);
}

TEST(LookAtM, LengthOfUpDoesNotMatter) {
  // up (0, 5, 0) gives the same view as (0, 1, 0): s is normalised, and
  // u = s x f has unit length because s and f are orthonormal.
  Mat4 unit{};
  // The line of sight is oblique: f = (-3, -1.5, -3) / 4.5, so f x up has length of about 0.94
  // even for a unit up, and s needs normalising in both calls.
  LookAtM(unit, 1.0f, 2.0f, 3.0f, -2.0f, 0.5f, 0.0f, 0.0f, 1.0f, 0.0f);
  Mat4 longUp{};
  LookAtM(longUp, 1.0f, 2.0f, 3.0f, -2.0f, 0.5f, 0.0f, 0.0f, 5.0f, 0.0f);
  ExpectNear(longUp, unit, 1e-6f);
}

TEST(MultiplyLookAtM, PostMultipliesTheView) {
  const Mat4 start = Sample();
  Mat4 m = start;
  MultiplyLookAtM(m, 0.5f, -1.0f, 2.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f);
  Mat4 view{};
  LookAtM(view, 0.5f, -1.0f, 2.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f);
  Mat4 expected{};
  // The view goes on the right, so it acts on a vector before the start matrix does.
  MultiplyMM(expected, start, view);
  ExpectNear(m, expected, 0.0f);
}

TEST(TranslateM, AddsTheTransformedOffsetToTheLastColumn) {
  Mat4 m{};
  RotateM(m, 90.0f, 0.0f, 0.0f, 1.0f);
  // The offset is applied in the rotated frame. Adding it before the rotation's effect is taken
  // into account would leave (1, 2, 3) in the last column.
  TranslateM(m, 1.0f, 2.0f, 3.0f);
  // The rotation turns (1, 2, 3) into (-2, 1, 3).
  EXPECT_NEAR(m[12], -2.0f, 1e-6f);
  EXPECT_NEAR(m[13], 1.0f, 1e-6f);
  EXPECT_NEAR(m[14], 3.0f, 1e-6f);
  EXPECT_EQ(m[15], 1.0f);
}

TEST(MultiplyMM, KnownProductAndAliasing) {
  Mat4 a{};
  Mat4 b{};
  for (int i = 0; i < 16; ++i) {
    a[i] = static_cast<float>(i + 1);
    b[i] = static_cast<float>(16 - i);
  }
  // Row i of a times column j of b, worked out by hand for two entries.
  Mat4 product{};
  // The entries are small whole numbers, which floats hold exactly, so the checks can ask for
  // equality: 386 for the first and 240 for the second.
  MultiplyMM(product, a, b);
  // (row 0, column 0): a[0]*b[0] + a[4]*b[1] + a[8]*b[2] + a[12]*b[3]
  EXPECT_EQ(product[0], 1.0f * 16 + 5.0f * 15 + 9.0f * 14 + 13.0f * 13);
  // (row 3, column 2): a[3]*b[8] + a[7]*b[9] + a[11]*b[10] + a[15]*b[11]
  EXPECT_EQ(product[11], 4.0f * 8 + 8.0f * 7 + 12.0f * 6 + 16.0f * 5);
  Mat4 intoLeft = a;
  // The result may share storage with either operand. Writing straight into it would overwrite
  // elements that later sums still read.
  MultiplyMM(intoLeft, intoLeft, b);
  EXPECT_EQ(intoLeft, product);
  Mat4 intoRight = b;
  MultiplyMM(intoRight, a, intoRight);
  EXPECT_EQ(intoRight, product);
}

// --- Against an independent implementation -------------------------------

#ifdef NIVARO_HAVE_GLM
Mat4 FromGlm(const glm::mat4& g) {
  Mat4 m{};
  const float* data = glm::value_ptr(g);
  // glm also stores its matrices by column, so the elements copy across in order without a
  // transpose.
  for (int i = 0; i < 16; ++i) m[i] = data[i];
  return m;
}

glm::mat4 ToGlm(const Mat4& m) { return glm::make_mat4(m.data()); }
#endif

class AgainstGlm : public testing::Test {
 protected:
  void SetUp() override {
#ifndef NIVARO_HAVE_GLM
    GTEST_SKIP() << "the glm headers (libglm-dev) are not installed";
#endif
  }
};

#ifdef NIVARO_HAVE_GLM
TEST_F(AgainstGlm, RotateAboutArbitraryAxes) {
  const float axes[][3] = {{0.3f, -0.5f, 0.8f}, {1, 1, 0}, {-2, 0.5f, 4}, {0, 0, 1}};
  for (const auto& axis : axes) {
    for (const float angle : {-170.0f, -30.0f, 15.0f, 90.0f, 200.0f}) {
      Mat4 m{};
      RotateM(m, angle, axis[0], axis[1], axis[2]);
      // glm takes radians and normalises the axis itself, so the unnormalised axes can be passed
      // unchanged.
      const glm::mat4 reference =
          glm::rotate(glm::mat4(1.0f), glm::radians(angle), glm::vec3(axis[0], axis[1], axis[2]));
      ExpectNear(m, FromGlm(reference), 2e-6f);
    }
  }
}

TEST_F(AgainstGlm, PerspectiveAndFrustum) {
  for (const float fovy : {60.0f, 90.0f, 126.0f, 136.0f}) {
    Mat4 m = Sample();
    PerspectiveM(m, fovy, 1.25f, 0.1f, 100.0f);
    // By default glm::perspective maps depth to -1..1, which agrees with the closed forms for
    // m[10] and m[14].
    const glm::mat4 reference =
        ToGlm(Sample()) * glm::perspective(glm::radians(fovy), 1.25f, 0.1f, 100.0f);
    ExpectNear(m, FromGlm(reference), 2e-5f);
  }
  Mat4 frustum{};
  FrustumM(frustum, -0.7f, 0.3f, -0.2f, 0.4f, 0.5f, 80.0f);
  ExpectNear(frustum, FromGlm(glm::frustum(-0.7f, 0.3f, -0.2f, 0.4f, 0.5f, 80.0f)), 1e-5f);
}

TEST_F(AgainstGlm, LookAtTranslateAndProducts) {
  Mat4 view{};
  LookAtM(view, 1.0f, 2.0f, 3.0f, -2.0f, 0.5f, 0.25f, 0.1f, 1.0f, -0.2f);
  const glm::mat4 reference =
      glm::lookAt(glm::vec3(1, 2, 3), glm::vec3(-2, 0.5f, 0.25f), glm::vec3(0.1f, 1, -0.2f));
  // glm normalises u; here u = s x f of two unit vectors, so they agree.
  ExpectNear(view, FromGlm(reference), 2e-6f);

  // The sample's bottom row is not 0, 0, 0, 1, so the translation must change m[15] as well as the
  // three elements above it.
  Mat4 moved = Sample();
  TranslateM(moved, 0.5f, -3.0f, 2.0f);
  ExpectNear(moved, FromGlm(glm::translate(ToGlm(Sample()), glm::vec3(0.5f, -3.0f, 2.0f))), 1e-5f);

  Mat4 rotation{};
  RotateM(rotation, 30.0f, 1.0f, 0.0f, 0.0f);
  Mat4 product{};
  MultiplyMM(product, Sample(), rotation);
  ExpectNear(product, FromGlm(ToGlm(Sample()) * ToGlm(rotation)), 1e-5f);
}
#endif

}  // namespace
