/*
 * Holds the models and the camera state, and works out what one frame needs from them: a current
 * model, its matrices and a viewport. A new source goes through ConfigureForSource and then
 * BeginSource, which forgets the applied mode. The next frame calls ApplyViewMode, which makes the
 * requested model current, before UpdateMatrices, which reads that model. Until then
 * requestedMode_ and appliedMode_ may differ, and questions about what is shown are answered from
 * the applied one.
 */
#include "render/panorama_scene.h"

#include <cmath>
#include <utility>

namespace render {
namespace {

constexpr float kFarPlane = 100.0f;

struct FovLimits {
  float min, max, initial;
};

// Also puts the zoom back to its start, so a field of view left from the previous source cannot
// lie outside the new limits.
void ApplyLimits(CShapeModel& model, FovLimits limits) {
  model.minFov = limits.min;
  model.maxFov = limits.max;
  model.defaultFov = limits.initial;
  model.fov = limits.initial;
}

// Each product is formed in a temporary and copied back.
void MultiplyInto(Mat4& m, const Mat4& rhs) {
  Mat4 product;
  MultiplyMM(product, m, rhs);
  m = product;
}

bool IsSphereMode(int mode) { return mode == kViewSphere || mode == kViewTile; }

}  // namespace

PanoramaScene::PanoramaScene(float diagonal)
    : sphereModel_(std::make_unique<CBallModel>(diagonal)),
      tileModel_(std::make_unique<CBallModel>(diagonal)),
      halfBallModel_(std::make_unique<CHalfBallModel>(diagonal)),
      indomeModel_(std::make_unique<CIndomeModel>(diagonal)),
      layerModel_(std::make_unique<CLayerModel>(diagonal)) {
  tileModel_->pitchLimited = true;
  IdentityM(modelMatrix_);
  IdentityM(projectionMatrix_);
  IdentityM(navigationMatrix_);
}

void PanoramaScene::ConfigureForSource(int type, int width, int height,
                                       const stitch::LensMap* mapA, const stitch::LensMap* mapB) {
  // Hands the map's points over as a flat float array; a null map stays null.
  auto floats = [](const stitch::LensMap* map) { return map ? &map->points[0].x : nullptr; };
  sourceType_ = type;
  stitchedSource_ = type == kSourceSingleLens || type == kSourceDualLens;
  sourceWidth_ = width;
  sourceHeight_ = height;
  if (type == kSourceSingleLens) {
    for (CShapeModel* dome : {static_cast<CShapeModel*>(halfBallModel_.get()),
                              static_cast<CShapeModel*>(indomeModel_.get()),
                              static_cast<CShapeModel*>(layerModel_.get())})
      dome->BuildMesh(floats(mapA), stitch::kLensMapFloats, width, height, nullptr);
    ApplyLimits(*halfBallModel_, {60, 134, 122});
    ApplyLimits(*indomeModel_, {60, 70, 65});
    ApplyLimits(*layerModel_, {60, 90, 85});
  } else if (type == kSourceDualLens) {
    sphereModel_->BuildMesh(floats(mapA), stitch::kLensMapFloats, width, height, floats(mapB));
    tileModel_->BuildMesh(floats(mapA), stitch::kLensMapFloats, width, height, floats(mapB));
    ApplyLimits(*sphereModel_, {70, 136, 136});
    ApplyLimits(*tileModel_, {90, 90, 90});
  } else if (width == 2 * height) {
    sphereModel_->BuildMesh(nullptr, 0, width, height, nullptr);
    tileModel_->BuildMesh(nullptr, 0, width, height, nullptr);
    ApplyLimits(*sphereModel_, {65, 126, 126});
    ApplyLimits(*tileModel_, {80, 80, 80});
  }
}

float PanoramaScene::BeginSource(int mode) {
  // If the same mode is requested again, ApplyViewMode would otherwise return null and the rebuilt
  // mesh would not be handed over for binding.
  appliedMode_ = kNoViewMode;
  if (mode != kNoViewMode) {
    requestedMode_ = mode;
    if (CShapeModel* model = ModelForMode(mode)) currentModel_ = model;
  }
  return CurrentFov();
}

void PanoramaScene::SetViewMode(int mode) {
  requestedMode_ = mode;
  // Once a mode is applied, its model stays current until ApplyViewMode, so the model and
  // appliedMode_ change together and the caller gets the new model to bind.
  if (appliedMode_ == kNoViewMode) {
    if (CShapeModel* model = ModelForMode(mode)) currentModel_ = model;
  }
}

void PanoramaScene::SetUpsideDown(bool flag) {
  upsideDown_ = flag;
  const float turn = flag ? 180.0f : -180.0f;
  // The half turn is added to the pitch, which keeps the user's tilt: 20 degrees becomes 200, and
  // clearing the flag brings back 20. The in-dome pitch is set outright below and loses its tilt.
  for (CShapeModel* model : {static_cast<CShapeModel*>(sphereModel_.get()),
                             static_cast<CShapeModel*>(tileModel_.get()),
                             static_cast<CShapeModel*>(halfBallModel_.get())})
    model->pitch += turn;
  sphereModel_->upsideDown = flag;
  tileModel_->upsideDown = flag;
  halfBallModel_->upsideDown = flag;
  indomeModel_->upsideDown = flag;
  indomeModel_->pitch = flag ? 180.0f : 0.0f;
}

float PanoramaScene::CurrentFov() const {
  return currentModel_ ? currentModel_->fov : defaultViewFov_;
}

CShapeModel* PanoramaScene::ApplyViewMode() {
  if (requestedMode_ == appliedMode_) return nullptr;
  CShapeModel* model = ModelForMode(requestedMode_);
  // For an unknown mode the earlier model and appliedMode_ stay as they are, and the next frame
  // looks the mode up again.
  if (!model) return nullptr;
  currentModel_ = model;
  if (requestedMode_ == kViewIndome) {
    indomeModel_->upsideDown = upsideDown_;
    indomeModel_->pitch = upsideDown_ ? 180.0f : 0.0f;
  }
  appliedMode_ = requestedMode_;
  return model;
}

bool PanoramaScene::UpdateMatrices() {
  CShapeModel& m = *currentModel_;
  m.Tick(upsideDown_);
  // The flag is cleared only while the layer is the applied mode; a change made under another view
  // stays pending until the layer is drawn.
  const bool layerUvChanged = appliedMode_ == kViewLayer && layerModel_->uvDirty;
  if (layerUvChanged) layerModel_->uvDirty = false;

  IdentityM(projectionMatrix_);
  // Aspect 1 goes with the square viewports of ViewportFor; the in-dome viewport is w x 2h.
  PerspectiveM(projectionMatrix_, m.fov, 1.0f, m.nearPlane, kFarPlane);

  IdentityM(modelMatrix_);
  MultiplyLookAtM(modelMatrix_, 0, 0, m.eyeZ, 0, 0, 0, 0, 1, 0);
  // Factors are multiplied on the right, so a vertex meets the turn first, then yaw, then pitch.
  // With yaw and pitch swapped, tilting would follow the mesh's own axis instead of the screen's.
  Mat4 rotation;
  RotateM(rotation, m.GetPitch(), 1, 0, 0);
  MultiplyInto(modelMatrix_, rotation);
  // A half turn about x reverses the sense of a turn about y, so the yaw is negated while the view
  // is turned over.
  RotateM(rotation, upsideDown_ ? -m.GetYaw() : m.GetYaw(), 0, 1, 0);
  MultiplyInto(modelMatrix_, rotation);
  // Must be copied before the turn is multiplied in.
  navigationMatrix_ = modelMatrix_;
  if (ShowsTurn()) MultiplyInto(modelMatrix_, TurnMatrix(turn_, Axes()));
  return layerUvChanged;
}

// Halves are truncated toward zero.
Viewport PanoramaScene::ViewportFor(int w, int h) const {
  // An 800 x 600 window gives {0, -600, 800, 1200}, or y = 0 when turned over.
  if (appliedMode_ == kViewIndome) return {0, upsideDown_ ? 0 : -h, w, 2 * h};
  // The shorter side is cropped, not letterboxed: 1920 x 1080 gives a 1920 square at y = -420,
  // which cuts 420 pixels at top and bottom.
  if (h > w) return {(w - h) / 2, 0, h, h};
  return {0, (h - w) / 2, w, w};
}

bool PanoramaScene::DrawsStitchedPair() const {
  return sourceType_ == kSourceDualLens && stitchedSource_;
}

bool PanoramaScene::ShowsSphere() const { return IsSphereMode(appliedMode_); }

void PanoramaScene::FaceForward() {
  if (currentModel_ == nullptr || appliedMode_ != kViewSphere) return;
  // The eye looks along +z: the yaw whose turn about y takes the mesh's
  // forward (on its horizon) there.
  const Vec3f& forward = Axes().forward;
  // A forward of (1, 0, 0) gives atan2(-1, 0), or -90 degrees, stored as 270.
  float yaw = std::atan2(-forward[0], forward[2]) * 180.0f / 3.14159265f;
  // Cancels the negation UpdateMatrices applies to a turned-over view.
  if (upsideDown_) yaw = -yaw;
  if (yaw < 0.0f) yaw += 360.0f;
  currentModel_->yaw = yaw;
  currentModel_->pitch = 0.0f;
  // A glide still running would carry the view away from forward again.
  currentModel_->yawVelocity = currentModel_->pitchVelocity = 0.0f;
}

bool PanoramaScene::CanShowTurn() const {
  if (sourceType_ == kSourceSingleLens) return appliedMode_ == kViewHalfball;
  return ShowsSphere();
}

bool PanoramaScene::ShowsTurn() const { return stitch::turns(turn_) && CanShowTurn(); }

// Chosen by source, not by mode, and must match the mesh ConfigureForSource built: the turn and
// FaceForward both rely on these axes.
const MeshAxes& PanoramaScene::Axes() const {
  if (sourceType_ == kSourceSingleLens) return kDomeAxes;
  return DrawsStitchedPair() ? kStitchedSphereAxes : kPlainSphereAxes;
}

bool PanoramaScene::ShowsStitchedSphere() const {
  return ShowsSphere() && DrawsStitchedPair() && currentModel_ && !currentModel_->uvB.empty();
}

CShapeModel* PanoramaScene::ModelForMode(int mode) {
  // The cast is sound because the models themselves are not const; as_const picks the other
  // overload, without which this would call itself forever.
  return const_cast<CShapeModel*>(std::as_const(*this).ModelForMode(mode));
}

const CShapeModel* PanoramaScene::ModelForMode(int mode) const {
  switch (mode) {
    case kViewSphere: return sphereModel_.get();
    case kViewTile: return tileModel_.get();
    case kViewHalfball: return halfBallModel_.get();
    case kViewIndome: return indomeModel_.get();
    case kViewLayer: return layerModel_.get();
    default: return nullptr;
  }
}

int PanoramaScene::ModeOfCurrentModel() const {
  // Compared by address, since the Sphere and Tile models share one class.
  for (int mode : {kViewSphere, kViewTile, kViewHalfball, kViewIndome, kViewLayer})
    if (currentModel_ && ModelForMode(mode) == currentModel_) return mode;
  return kNoViewMode;
}

ModelView PanoramaScene::ViewOf(const CShapeModel* model) const {
  ModelView view;
  if (!model) {
    // The zoom limits stay 0 here; only the two fields of view are filled.
    view.fov = view.defaultFov = defaultViewFov_;
    return view;
  }
  view.fov = model->fov;
  view.minFov = model->minFov;
  view.maxFov = model->maxFov;
  view.defaultFov = model->defaultFov;
  view.yaw = model->yaw;
  view.pitch = model->pitch;
  view.drawnYaw = model->GetYaw();
  view.drawnPitch = model->GetPitch();
  view.yawVelocity = model->yawVelocity;
  view.pitchVelocity = model->pitchVelocity;
  view.resetPending = model->resetPending;
  return view;
}

SceneState PanoramaScene::State() const {
  SceneState state;
  state.sourceType = sourceType_;
  state.stitchedSource = stitchedSource_;
  state.sourceWidth = sourceWidth_;
  state.sourceHeight = sourceHeight_;
  state.upsideDown = upsideDown_;
  state.appliedMode = appliedMode_;
  state.requestedMode = requestedMode_;
  // Can name a mode while appliedMode is still kNoViewMode, as between BeginSource and the next
  // frame.
  state.currentMode = ModeOfCurrentModel();
  state.current = ViewOf(currentModel_);
  state.turn = turn_;
  state.turnShown = ShowsTurn();
  state.levelGuides = levelGuides_;
  return state;
}

}  // namespace render
