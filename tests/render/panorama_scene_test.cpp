// The scene the renderer draws, without a GL context: the models built and
// the fields of view set for each kind of source, the view mode asked for
// and the one applied, Direction, the viewport, navigation and the frame's
// matrices.
#include "render/panorama_scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <ostream>
#include <string>

namespace {

using render::PanoramaScene;

constexpr float kDiagonal = 1280.0f;
// The arrays in SourceCase are matched to this list by index, so a change of order here has to be
// made there too.
constexpr int kAllModes[] = {kViewSphere, kViewTile, kViewHalfball, kViewIndome, kViewLayer};

// A map whose points lie well inside a frame of at least 400 x 200 pixels.
std::unique_ptr<stitch::LensMap> InsideMap(float xOffset) {
  auto map = std::make_unique<stitch::LensMap>();
  // With an offset of 20 the x values stay within 20..199, with 220 within 220..399, so two maps
  // can share a 400-pixel-wide frame without overlapping.
  for (int row = 0; row < stitch::kDualLensMapRows; ++row)
    for (int column = 0; column < stitch::kMapColumns; ++column)
      map->at(row, column) = {xOffset + static_cast<float>(column % 180),
                              10.0f + static_cast<float>(row)};
  return map;
}

struct Limits {
  float min, max, initial;
};
// The models' own limits until a source sets them.
constexpr Limits kUnset{60, 120, 90};

// One kind of source and what the scene must make of it. A mode whose mesh is not built is
// expected to keep kUnset, so the table also shows that configuring a source leaves the other
// models alone.
struct SourceCase {
  const char* name;
  int type, width, height;
  // Per mode in kAllModes order: the mesh is built, with these limits.
  bool built[5];
  // The initial value is checked twice, as the model's default and as its present field of view.
  Limits limits[5];
  bool stitchedPair;
};

// Found by GoogleTest through the argument's type; without it a failing case would be printed as
// raw bytes.
void PrintTo(const SourceCase& c, std::ostream* out) { *out << c.name; }

class SourceConfiguration : public testing::TestWithParam<SourceCase> {};

TEST_P(SourceConfiguration, BuildsItsModelsWithTheirFieldsOfView) {
  const SourceCase c = GetParam();
  PanoramaScene scene(kDiagonal);
  // Owned by the test, which keeps both maps alive until the scene has been checked.
  const auto mapA = InsideMap(20), mapB = InsideMap(220);
  // A plain source passes no lens maps. Both camera types get the two of them here, including the
  // single-lens one.
  const bool camera = c.type != kSourcePlain;
  scene.ConfigureForSource(c.type, c.width, c.height, camera ? mapA.get() : nullptr,
                           camera ? mapB.get() : nullptr);
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(testing::Message() << "mode " << kAllModes[i]);
    // Each of the five modes has a model from the start, built or not, so the pointer can be
    // followed; an empty mesh shows in indexCount.
    const CShapeModel& model = *scene.ModelForMode(kAllModes[i]);
    EXPECT_EQ(model.indexCount > 0, c.built[i]);
    EXPECT_EQ(model.minFov, c.limits[i].min);
    EXPECT_EQ(model.maxFov, c.limits[i].max);
    EXPECT_EQ(model.defaultFov, c.limits[i].initial);
    EXPECT_EQ(model.fov, c.limits[i].initial);
  }
  const render::SceneState state = scene.State();
  EXPECT_EQ(state.sourceType, c.type);
  // True for both camera types, whereas DrawsStitchedPair below holds for the dual-lens source
  // alone.
  EXPECT_EQ(state.stitchedSource, camera);
  EXPECT_EQ(state.sourceWidth, c.width);
  EXPECT_EQ(state.sourceHeight, c.height);
  EXPECT_EQ(scene.DrawsStitchedPair(), c.stitchedPair);
}

// Plain pictures are told apart by shape: 1024 x 512 is exactly 2:1 and gets the sphere and the
// tile, 1920 x 1080 gets no mesh at all. Most models start at their widest view; the single-lens
// ones start a little inside it, such as 122 of 134.
INSTANTIATE_TEST_SUITE_P(
    Sources, SourceConfiguration,
    testing::Values(
        SourceCase{"SingleLens", kSourceSingleLens, 1440, 1080,
                   {false, false, true, true, true},
                   {kUnset, kUnset, {60, 134, 122}, {60, 70, 65}, {60, 90, 85}},
                   false},
        SourceCase{"DualLens", kSourceDualLens, 1920, 960,
                   {true, true, false, false, false},
                   {{70, 136, 136}, {90, 90, 90}, kUnset, kUnset, kUnset},
                   true},
        SourceCase{"Equirectangular", kSourcePlain, 1024, 512,
                   {true, true, false, false, false},
                   {{65, 126, 126}, {80, 80, 80}, kUnset, kUnset, kUnset},
                   false},
        SourceCase{"PlainNotTwoToOne", kSourcePlain, 1920, 1080,
                   {false, false, false, false, false},
                   {kUnset, kUnset, kUnset, kUnset, kUnset},
                   false}),
    [](const testing::TestParamInfo<SourceCase>& test) { return std::string(test.param.name); });

// --- View modes ------------------------------------------------------------

TEST(SceneModes, ARequestedModeTakesEffectAtTheNextFrameOnceOneIsApplied) {
  PanoramaScene scene(kDiagonal);
  // No mode has been asked for yet, so there is no current model, and code that uses CurrentModel
  // has to expect null.
  EXPECT_EQ(scene.CurrentModel(), nullptr);
  EXPECT_EQ(scene.State().currentMode, -1);

  // Before any frame the current model follows the request at once.
  scene.SetViewMode(kViewHalfball);
  EXPECT_EQ(scene.State().currentMode, kViewHalfball);
  EXPECT_EQ(scene.State().appliedMode, -1);
  // ApplyViewMode answers the model whose arrays must now be bound, or null if the binding still
  // stands. It is therefore a one-time answer: a caller that drops it does not get it again from
  // the next call.
  EXPECT_EQ(scene.ApplyViewMode(), scene.ModelForMode(kViewHalfball));
  EXPECT_EQ(scene.ApplyViewMode(), nullptr) << "nothing to bind again";
  EXPECT_EQ(scene.State().appliedMode, kViewHalfball);

  // Once applied, the current model waits for the frame.
  scene.SetViewMode(kViewLayer);
  EXPECT_EQ(scene.State().requestedMode, kViewLayer);
  EXPECT_EQ(scene.State().currentMode, kViewHalfball);
  EXPECT_EQ(scene.ApplyViewMode(), scene.ModelForMode(kViewLayer));
  EXPECT_EQ(scene.State().currentMode, kViewLayer);

  // A value without a model changes nothing that is drawn.
  scene.SetViewMode(2);
  // Null here means that the old binding remains in use, not that there is no model to draw.
  EXPECT_EQ(scene.ApplyViewMode(), nullptr);
  EXPECT_EQ(scene.State().appliedMode, kViewLayer);
  EXPECT_EQ(scene.State().currentMode, kViewLayer);
}

TEST(SceneModes, ANewSourceOrContextAppliesTheModeAfresh) {
  PanoramaScene scene(kDiagonal);
  // No source was configured, so the meshes are empty; choosing and applying modes does not depend
  // on them.
  scene.BeginSource(kViewSphere);
  ASSERT_NE(scene.ApplyViewMode(), nullptr);

  // The arrays went with the context: bound again, same mode.
  scene.ForgetAppliedMode();
  EXPECT_EQ(scene.ApplyViewMode(), scene.ModelForMode(kViewSphere));

  // -1 keeps the requested mode but still binds it again.
  scene.BeginSource(-1);
  EXPECT_EQ(scene.State().requestedMode, kViewSphere);
  EXPECT_EQ(scene.ApplyViewMode(), scene.ModelForMode(kViewSphere));

  // A new source with another mode has it current before its first frame.
  scene.BeginSource(kViewIndome);
  // The sphere was applied just before, and SetViewMode would have left it current until the next
  // frame. BeginSource switches at once, so the field of view it answers belongs to the new mode.
  EXPECT_EQ(scene.State().currentMode, kViewIndome);
}

TEST(SceneModes, BeginSourceAnswersTheFieldOfViewToStartFrom) {
  PanoramaScene scene(kDiagonal);
  // Without a model the answer is the 90 degrees that unconfigured models also carry.
  EXPECT_EQ(scene.BeginSource(-1), 90.0f) << "no model yet";
  EXPECT_EQ(scene.State().current.fov, 90.0f);
  EXPECT_EQ(scene.State().current.defaultFov, 90.0f);
  scene.ConfigureForSource(kSourcePlain, 2048, 1024, nullptr, nullptr);
  // The answer is the initial field of view that ConfigureForSource gave this mode's model, so the
  // source has to be configured first.
  EXPECT_EQ(scene.BeginSource(kViewTile), 80.0f);
  EXPECT_EQ(scene.BeginSource(kViewSphere), 126.0f);
}

TEST(SceneModes, StitchedSphereOnlyForADualLensSourceInASphereMode) {
  const auto mapA = InsideMap(20), mapB = InsideMap(220);
  PanoramaScene dual(kDiagonal);
  dual.ConfigureForSource(kSourceDualLens, 1920, 960, mapA.get(), mapB.get());
  PanoramaScene plain(kDiagonal);
  plain.ConfigureForSource(kSourcePlain, 1024, 512, nullptr, nullptr);
  // The cases share two scenes and run in order, so later ones also test switching away from a
  // mode already applied.
  struct Case {
    PanoramaScene* scene;
    int mode;
    bool sphere, stitched;
  };
  const Case cases[] = {{&dual, kViewSphere, true, true},   {&dual, kViewTile, true, true},
                        {&dual, kViewHalfball, false, false}, {&plain, kViewSphere, true, false},
                        {&plain, kViewTile, true, false},   {&plain, kViewLayer, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << (c.scene == &dual ? " dual" : ""));
    // Once a mode is applied, a request alone leaves the current model as it is; the checks need
    // the ApplyViewMode that follows.
    c.scene->SetViewMode(c.mode);
    c.scene->ApplyViewMode();
    EXPECT_EQ(c.scene->ShowsSphere(), c.sphere);
    EXPECT_EQ(c.scene->ShowsStitchedSphere(), c.stitched);
  }
}

// --- Direction -------------------------------------------------------------

TEST(SceneDirection, TurnsTheSpheresAndTheDomeOverAndBack) {
  PanoramaScene scene(kDiagonal);
  for (int mode : {kViewSphere, kViewTile, kViewHalfball})
    scene.ModelForMode(mode)->pitch = 10.0f;
  // Differs from the others on purpose: the spheres are moved by 180 from where they are, 10 to
  // 190, while the dome is set to a fixed pitch, so its 40 is lost and does not come back.
  scene.ModelForMode(kViewIndome)->pitch = 40.0f;

  scene.SetUpsideDown(true);
  EXPECT_TRUE(scene.State().upsideDown);
  for (int mode : {kViewSphere, kViewTile, kViewHalfball})
    EXPECT_EQ(scene.ModelForMode(mode)->pitch, 190.0f) << "mode " << mode;
  EXPECT_EQ(scene.ModelForMode(kViewIndome)->pitch, 180.0f);
  EXPECT_EQ(scene.ModelForMode(kViewLayer)->pitch, 180.0f) << "the layer follows at its Tick";

  scene.SetUpsideDown(false);
  for (int mode : {kViewSphere, kViewTile, kViewHalfball})
    EXPECT_EQ(scene.ModelForMode(mode)->pitch, 10.0f) << "mode " << mode;
  EXPECT_EQ(scene.ModelForMode(kViewIndome)->pitch, 0.0f);
}

TEST(SceneDirection, ResetInTheDomeTurnedOverEndsAtItsLimitAfterOneFrame) {
  PanoramaScene scene(kDiagonal);
  scene.SetUpsideDown(true);
  scene.BeginSource(kViewIndome);
  ASSERT_NE(scene.ApplyViewMode(), nullptr);
  // Any value other than 175 and 180 will do: it shows that the result comes from the reset and
  // not from the old pitch.
  scene.ModelForMode(kViewIndome)->pitch = 130.0f;
  // Only marks the reset as pending. The Tick inside UpdateMatrices carries it out and then
  // clamps, so the pitch must not be checked before that call.
  scene.ResetView();
  scene.UpdateMatrices();
  EXPECT_EQ(scene.State().current.pitch, 175.0f) << "reset to 180, clamped in the same Tick";
}

TEST(SceneDirection, ApplyingTheDomeSetsItsPitchFromTheTurnOver) {
  PanoramaScene scene(kDiagonal);
  scene.BeginSource(kViewSphere);
  scene.ApplyViewMode();
  scene.SetUpsideDown(true);
  // Changed while the sphere is current, so the dome holds a pitch that does not match the turn.
  // Applying the dome must replace it with 180.
  scene.ModelForMode(kViewIndome)->pitch = 130.0f;
  scene.SetViewMode(kViewIndome);
  scene.ApplyViewMode();
  EXPECT_EQ(scene.State().current.pitch, 180.0f);
  // The cast is unchecked and holds because the dome was applied just above.
  EXPECT_TRUE(static_cast<const CIndomeModel*>(scene.CurrentModel())->upsideDown);
}

// --- Viewport --------------------------------------------------------------

TEST(SceneViewport, IsASquareOfTheLongerSideOrTheDomeStrip) {
  struct Case {
    int width, height, mode;
    bool upsideDown;
    render::Viewport expected;
  };
  // Window coordinates start at the bottom left, so a negative origin cuts equal parts off both
  // ends of the square. For a width of 501 the offset is (501 - 1000) / 2 = -499 / 2, which
  // integer division makes -249, not -250. The turn moves the dome's strip but not the square.
  const Case cases[] = {
      {1000, 500, kViewSphere, false, {0, -250, 1000, 1000}},
      {1000, 500, kViewTile, false, {0, -250, 1000, 1000}},
      {1000, 500, kViewHalfball, false, {0, -250, 1000, 1000}},
      {1000, 500, kViewLayer, false, {0, -250, 1000, 1000}},
      {500, 1000, kViewSphere, false, {-250, 0, 1000, 1000}},
      {501, 1000, kViewSphere, false, {-249, 0, 1000, 1000}},  // halves toward zero
      {1000, 501, kViewSphere, true, {0, -249, 1000, 1000}},
      {800, 600, kViewIndome, false, {0, -600, 800, 1200}},
      {800, 600, kViewIndome, true, {0, 0, 800, 1200}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " mode " << c.mode
                                    << (c.upsideDown ? " upside down" : ""));
    // A new scene for each case, so no turn or mode carries over from the one before.
    PanoramaScene scene(kDiagonal);
    scene.BeginSource(c.mode);
    scene.SetUpsideDown(c.upsideDown);
    scene.ApplyViewMode();
    const render::Viewport seen = scene.ViewportFor(c.width, c.height);
    EXPECT_EQ(seen.x, c.expected.x);
    EXPECT_EQ(seen.y, c.expected.y);
    EXPECT_EQ(seen.width, c.expected.width);
    EXPECT_EQ(seen.height, c.expected.height);
  }
}

// --- Navigation ------------------------------------------------------------

class SceneNavigation : public testing::Test {
 protected:
  // Ends with the mode applied, which the tests need before they use Current(). The source is
  // configured before BeginSource, so the model starts from that source's field of view.
  void Open(int mode) {
    scene.ConfigureForSource(kSourcePlain, 1024, 512, nullptr, nullptr);
    // Destroyed when Open returns, while the scene lives on, so the scene may not go back to the
    // map afterwards.
    const auto mapA = InsideMap(20);
    // These three views have no mesh for a plain picture and need a lens map, so the scene is
    // configured a second time for a single-lens source.
    if (mode == kViewHalfball || mode == kViewIndome || mode == kViewLayer)
      scene.ConfigureForSource(kSourceSingleLens, 400, 200, mapA.get(), nullptr);
    scene.BeginSource(mode);
    ASSERT_NE(scene.ApplyViewMode(), nullptr);
  }
  // Follows the pointer without a check, so it may be used only after Open.
  CShapeModel& Current() { return *scene.CurrentModel(); }

  PanoramaScene scene{kDiagonal};
};

TEST_F(SceneNavigation, ADragOfFourPixelsTurnsByFourTimesSixHundredOverTheDiagonal) {
  Open(kViewSphere);
  Current().yaw = 100.0f;
  Current().pitch = 10.0f;
  Current().resetPending = true;
  // Slightly different from the 1280 given to the constructor, so the checks at the end can tell
  // that the scene took the diagonal from the input.
  const float diagonal = std::hypot(1000.0f, 800.0f);  // 1280.6
  NavigationInput input;
  // Drag distances arrive as five units per pixel, with x reversed. Four pixels make -20 units,
  // and -20 * 120 / 1280.6 = -1.874 degrees, so yaw goes from 100 to 98.126. Two pixels down make
  // 10 units and add 0.937 to the pitch.
  input.dragPending = true;
  input.dragX = -4 * 5.0f;  // the pointer went 4 pixels right
  input.dragY = 2 * 5.0f;   // and 2 down
  input.windowDiagonal = diagonal;
  scene.ApplyNavigation(input);
  EXPECT_NEAR(Current().yaw, 100.0f - 4 * 600 / diagonal, 1e-4);
  EXPECT_NEAR(100.0f - Current().yaw, 1.874f, 1e-3);
  EXPECT_NEAR(Current().pitch, 10.0f + 2 * 600 / diagonal, 1e-4);
  // Moving by hand cancels a reset that has not been carried out yet; otherwise the next Tick
  // would undo the drag.
  EXPECT_FALSE(Current().resetPending);
  EXPECT_EQ(Current().viewDiagonal, diagonal);
  EXPECT_EQ(Current().halfDiagonal, diagonal / 2);
}

TEST_F(SceneNavigation, ZoomIsClampedToTheModelsLimits) {
  Open(kViewSphere);  // 65..126
  struct Case {
    float target, expected;
  };
  // The target is an angle, not a step, so the order of the cases does not matter even though they
  // act on the same model.
  for (const Case c : {Case{116, 116}, Case{50, 65}, Case{200, 126}}) {
    NavigationInput input;
    input.zoomPending = true;
    input.zoomTarget = c.target;
    scene.ApplyNavigation(input);
    EXPECT_EQ(scene.CurrentFov(), c.expected) << "target " << c.target;
  }
}

TEST_F(SceneNavigation, AReleaseGlidesButNeverVerticallyInTheDome) {
  for (int mode : {kViewSphere, kViewIndome}) {
    SCOPED_TRACE(testing::Message() << "mode " << mode);
    Open(mode);
    NavigationInput input;
    input.flingPending = true;
    // The speed is the fling divided by the window diagonal: 2000 / 1000 = 2 for yaw and -1000 /
    // 1000 = -1 for pitch. In the dome the vertical part is dropped while yaw still glides.
    input.flingX = 2000.0f;
    input.flingY = -1000.0f;
    input.windowDiagonal = 1000.0f;
    scene.ApplyNavigation(input);
    EXPECT_EQ(Current().yawVelocity, 2.0f);
    EXPECT_EQ(Current().pitchVelocity, mode == kViewIndome ? 0.0f : -1.0f);
  }
}

TEST_F(SceneNavigation, MovementAgainstAWindowWithoutAreaIsDroppedButTheZoomIsNot) {
  Open(kViewSphere);
  Current().yaw = 30.0f;
  NavigationInput input;
  input.zoomPending = true;
  input.zoomTarget = 100.0f;
  input.dragPending = input.flingPending = true;
  input.dragX = input.flingX = 50.0f;
  // Drag and fling are divided by the diagonal, so 0 would make the angles infinite. The zoom does
  // not use it and must still arrive, although it comes in the same input.
  input.windowDiagonal = 0.0f;
  scene.ApplyNavigation(input);
  EXPECT_EQ(Current().fov, 100.0f);
  EXPECT_EQ(Current().yaw, 30.0f);
  EXPECT_EQ(Current().yawVelocity, 0.0f);
  EXPECT_TRUE(std::isfinite(Current().halfDiagonal));
}

TEST_F(SceneNavigation, ResetStopsTheGlideAndAnswersTheFieldOfView) {
  Open(kViewSphere);
  Current().fov = 100.0f;
  Current().yawVelocity = Current().pitchVelocity = 3.0f;
  // Answers the present 100 degrees, not the 126 the model started with. The glide stops at once,
  // while the turn back is left pending for a later Tick.
  EXPECT_EQ(scene.ResetView(), 100.0f);
  EXPECT_EQ(Current().yawVelocity, 0.0f);
  EXPECT_EQ(Current().pitchVelocity, 0.0f);
  EXPECT_TRUE(Current().resetPending);
}

TEST(SceneWithoutModel, NavigationAndResetDoNothing) {
  PanoramaScene scene(kDiagonal);
  NavigationInput input;
  // The zoom asks for 70, a value within the default limits, so a model that took it would no
  // longer show 90.
  input.zoomPending = input.dragPending = true;
  input.zoomTarget = 70.0f;
  input.windowDiagonal = 100.0f;
  scene.ApplyNavigation(input);
  EXPECT_EQ(scene.ResetView(), 90.0f);
  EXPECT_EQ(scene.CurrentFov(), 90.0f);
  for (int mode : kAllModes) EXPECT_EQ(scene.ModelForMode(mode)->fov, 90.0f);
}

// --- A frame's matrices ----------------------------------------------------

// Where model matrix m and projection p put a point, in normalised device
// coordinates.
void Project(const Mat4& model, const Mat4& projection, const double in[3], double out[3]) {
  // The matrices are stored by columns: row i of column j is element 4 * j + i, so the translation
  // sits at 12, 13 and 14.
  const auto at = [](const Mat4& matrix, int i) {
    return static_cast<double>(matrix[static_cast<std::size_t>(i)]);
  };
  double eye[4], clip[4];
  for (int i = 0; i < 4; ++i)
    eye[i] = at(model, i) * in[0] + at(model, 4 + i) * in[1] + at(model, 8 + i) * in[2] +
             at(model, 12 + i);
  for (int i = 0; i < 4; ++i)
    clip[i] = at(projection, i) * eye[0] + at(projection, 4 + i) * eye[1] +
              at(projection, 8 + i) * eye[2] + at(projection, 12 + i) * eye[3];
  // Dividing by w gives the perspective; a visible point ends between -1 and 1 on each axis, with
  // the window centre at 0, 0.
  for (int i = 0; i < 3; ++i) out[i] = clip[i] / clip[3];
}

// The direction the window centre sees for a drawn (yaw, pitch): (0, 0, 1)
// turned back by the pitch about x, then by the yaw about y.
void CentreDirection(double yawDeg, double pitchDeg, double out[3]) {
  const double rad = M_PI / 180.0;
  const double y = std::sin(pitchDeg * rad), z = std::cos(pitchDeg * rad);
  // Yaw 90 with pitch 0 gives (-1, 0, 0); pitch 90 gives (0, 1, 0) for any yaw.
  out[0] = -std::sin(yawDeg * rad) * z;
  out[1] = y;
  out[2] = std::cos(yawDeg * rad) * z;
}

TEST(SceneMatrices, TheCentreOfTheViewLooksAlongTheDrawnYawAndPitch) {
  struct Case {
    float yaw, pitch;
    bool upsideDown;
  };
  // The last case is turned over: its pitch of 200 is 20 plus the half turn. The yaw of 300 lies
  // past a half turn, so it also passes through the Tick's normalising.
  const Case cases[] = {{0, 0, false}, {90, 0, false}, {30, 20, false}, {300, -45, false},
                        {30, 200, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "yaw " << c.yaw << " pitch " << c.pitch);
    PanoramaScene scene(kDiagonal);
    scene.ConfigureForSource(kSourcePlain, 1024, 512, nullptr, nullptr);
    // Comes before the angles are assigned, since turning over changes the pitch by 180 itself.
    scene.SetUpsideDown(c.upsideDown);
    scene.BeginSource(kViewSphere);
    scene.ApplyViewMode();
    CShapeModel& sphere = *scene.CurrentModel();
    sphere.yaw = c.yaw;
    sphere.pitch = c.pitch;
    // The result says whether the layer's texture coordinates must be sent again, which does not
    // concern the sphere.
    EXPECT_FALSE(scene.UpdateMatrices());

    // The angles as the frame's Tick left them (normalised), yaw mirrored
    // while turned over.
    const float yaw = c.upsideDown ? -sphere.GetYaw() : sphere.GetYaw();
    double direction[3], ndc[3];
    CentreDirection(yaw, sphere.GetPitch(), direction);
    Project(scene.ModelMatrix(), scene.ProjectionMatrix(), direction, ndc);
    EXPECT_NEAR(ndc[0], 0.0, 1e-5);
    EXPECT_NEAR(ndc[1], 0.0, 1e-5);
    EXPECT_LT(std::fabs(ndc[2]), 1.0) << "between the planes";
    // Ten degrees more pitch moves off the centre vertically, as far as
    // an eye 1.3 behind the sphere's centre sees it through a 126-degree
    // square.
    CentreDirection(yaw, static_cast<double>(sphere.GetPitch()) + 10.0, direction);
    Project(scene.ModelMatrix(), scene.ProjectionMatrix(), direction, ndc);
    const double rad = M_PI / 180.0;
    // The point lies sin 10 = 0.1736 off the axis and 1.3 + cos 10 = 2.2848 in front of the eye;
    // divided by tan 63 = 1.9626, half the 126-degree view, that is about 0.0387 of the half
    // window.
    const double seen = std::sin(10 * rad) / (1.3 + std::cos(10 * rad)) / std::tan(63 * rad);
    EXPECT_NEAR(ndc[0], 0.0, 1e-5);
    // Compared by size, as the sign is not what this check is about.
    EXPECT_NEAR(std::fabs(ndc[1]), seen, 1e-5);
  }
}

TEST(SceneMatrices, TheFieldOfViewAndNearPlaneMakeTheProjection) {
  PanoramaScene scene(kDiagonal);
  scene.ConfigureForSource(kSourcePlain, 1024, 512, nullptr, nullptr);
  scene.BeginSource(kViewSphere);
  scene.ApplyViewMode();
  // Chosen because the scale is 1 / tan(45) = 1, which makes the expected numbers simple. It has
  // to be set after the mode is applied and before UpdateMatrices, which reads it.
  scene.CurrentModel()->fov = 90.0f;
  scene.UpdateMatrices();
  const Mat4& p = scene.ProjectionMatrix();
  // A 90-degree square frustum from 0.5 to 100.
  EXPECT_NEAR(p[0], 1.0f, 1e-6);
  // Equal to the horizontal scale because the viewport is square for the sphere; a window's shape
  // does not enter the matrix.
  EXPECT_NEAR(p[5], 1.0f, 1e-6);
  // These two map the near plane to -1 and the far plane to 1: -100.5 / 99.5 = -1.01005 and -100 /
  // 99.5 = -1.00503.
  EXPECT_NEAR(p[10], -(100.0f + 0.5f) / (100.0f - 0.5f), 1e-6);
  EXPECT_NEAR(p[14], -2 * 100.0f * 0.5f / (100.0f - 0.5f), 1e-5);
  // Puts the negated eye z into w, which makes the later division a division by the distance in
  // front of the eye.
  EXPECT_EQ(p[11], -1.0f);
}

TEST(SceneMatrices, TheTileKeepsItsPitchLimitsAtEachFrame) {
  PanoramaScene scene(kDiagonal);
  scene.BeginSource(kViewTile);
  scene.ApplyViewMode();
  // Assigned directly, past the limit; the clamping happens in the frame's Tick, so UpdateMatrices
  // is needed before the value is checked.
  scene.CurrentModel()->pitch = 120.0f;
  scene.UpdateMatrices();
  EXPECT_EQ(scene.State().current.pitch, 90.0f);
  scene.SetViewMode(kViewSphere);
  scene.ApplyViewMode();
  scene.CurrentModel()->pitch = 120.0f;
  scene.UpdateMatrices();
  EXPECT_EQ(scene.State().current.pitch, 120.0f) << "the sphere turns freely";
}

TEST(SceneMatrices, ATurnOfTheLayerAsksForItsTextureCoordinatesOnce) {
  PanoramaScene scene(kDiagonal);
  const auto mapA = InsideMap(20);
  scene.ConfigureForSource(kSourceSingleLens, 400, 200, mapA.get(), nullptr);
  scene.BeginSource(kViewLayer);
  scene.ApplyViewMode();
  EXPECT_FALSE(scene.UpdateMatrices()) << "not turned";
  // For this view a turn changes texture coordinates and not just a matrix, so UpdateMatrices has
  // to tell its caller to send them again.
  scene.CurrentModel()->yaw = 10.0f;
  EXPECT_TRUE(scene.UpdateMatrices());
  // UpdateMatrices clears the mark as it answers true, so a caller that ignores the answer is not
  // told a second time.
  EXPECT_FALSE(scene.LayerModel().uvDirty) << "taken";

  // In another mode the layer's coordinates are not drawn.
  scene.SetViewMode(kViewHalfball);
  scene.ApplyViewMode();
  scene.ModelForMode(kViewLayer)->yaw = 20.0f;
  // The layer is not the current model, so UpdateMatrices would not tick it. Ticked by hand, it
  // has new coordinates waiting, and the false below is due to the mode alone.
  scene.ModelForMode(kViewLayer)->Tick(false);
  ASSERT_TRUE(scene.LayerModel().uvDirty);
  EXPECT_FALSE(scene.UpdateMatrices());
}

}  // namespace

// --- Turns -------------------------------------------------------------------

// The Sphere and Tile views of a 2:1 picture or a dual-lens file and the
// half ball of a single-lens file show the turn in their model matrix; the
// in-dome view and the layer stay unturned; no turn leaves every matrix
// exactly as it was.
TEST(SceneTurn, OnlyTheSphereViewsShowATurnAndNoTurnChangesNothing) {
  struct Source {
    const char* name;
    int type, width, height;
  };
  const Source sources[] = {{"2:1 picture", kSourcePlain, 1024, 512},
                            {"dual-lens", kSourceDualLens, 1920, 960},
                            {"single-lens", kSourceSingleLens, 1440, 1080}};
  // Declared outside the loops, so they outlive the scenes built from them.
  const auto mapA = InsideMap(20), mapB = InsideMap(220);
  for (const Source& source : sources) {
    for (const int mode : kAllModes) {
      SCOPED_TRACE(testing::Message() << source.name << ", mode " << mode);
      const bool camera = source.type != kSourcePlain;
      // Builds a new scene for each call with the same source, mode and angles, so a difference
      // between two results can come from the turn alone. The matrix and state are returned as
      // copies because the scene ends with the call.
      auto matrices = [&](const stitch::ViewAngles& turn) {
        PanoramaScene scene(kDiagonal);
        scene.ConfigureForSource(source.type, source.width, source.height,
                                 camera ? mapA.get() : nullptr, camera ? mapB.get() : nullptr);
        scene.SetTurn(turn);
        scene.BeginSource(mode);
        scene.ApplyViewMode();
        // There is a current model in each mode, even where this source built no mesh for it, so
        // all fifteen combinations can run.
        scene.CurrentModel()->yaw = 40;
        scene.CurrentModel()->pitch = 20;
        scene.UpdateMatrices();
        return std::make_pair(scene.ModelMatrix(), scene.State());
      };
      const auto [unturned, unturnedState] = matrices({});
      const auto [turned, turnedState] = matrices({30, -12, 7});
      const bool sphere = mode == kViewSphere || mode == kViewTile;
      // A single-lens source shows the turn in the half ball alone; for the other two it is the
      // sphere and the tile.
      const bool shows = source.type == kSourceSingleLens ? mode == kViewHalfball : sphere;
      EXPECT_EQ(turnedState.turnShown, shows);
      EXPECT_FALSE(unturnedState.turnShown);
      // An exact comparison without tolerance: where the turn is not shown, the matrix must keep
      // the same values, not merely close ones.
      EXPECT_EQ(turned != unturned, shows);
      // The turn is stored even in views that do not show it, so it is there when the mode
      // changes.
      EXPECT_EQ(turnedState.turn.roll, 7.0);
    }
  }
}
