// View navigation applied to the scene's current model: one frame's queued
// zoom, drag and release speed (the player core queues them), and the
// reset of the view. The renderer runs both on the window thread under the
// lock that the video thread holds while it ticks and draws the model.
#include "render/panorama_scene.h"

namespace render {
namespace {

// With the video window's factor of 5, a drag of n pixels turns the view by
// n x 600 / diagonal degrees.
constexpr float kDragDegreesPerHalfDiagonal = 60.0f;

}  // namespace

void PanoramaScene::ApplyNavigation(const NavigationInput& input) {
  CShapeModel* model = currentModel_;
  if (!model) return;
  if (input.zoomPending) model->SetFov(input.zoomTarget);
  if (!input.dragPending && !input.flingPending) return;
  // A window without area has no diagonal to scale by: movement queued
  // against it is dropped rather than turned into an infinite angle.
  const float diagonal = input.windowDiagonal;
  if (!(diagonal > 0.0f)) return;
  model->viewDiagonal = diagonal;
  model->halfDiagonal = diagonal * 0.5f;
  if (input.dragPending) {
    model->resetPending = false;
    model->yaw += input.dragX * kDragDegreesPerHalfDiagonal / model->halfDiagonal;
    model->pitch += input.dragY * kDragDegreesPerHalfDiagonal / model->halfDiagonal;
  }
  if (input.flingPending) {
    model->resetPending = false;
    model->yawVelocity = input.flingX / model->viewDiagonal;
    // The in-dome view never glides vertically.
    if (appliedMode_ != kViewIndome) model->pitchVelocity = input.flingY / model->viewDiagonal;
  }
}

float PanoramaScene::ResetView() {
  if (currentModel_) {
    currentModel_->yawVelocity = currentModel_->pitchVelocity = 0.0f;
    currentModel_->resetPending = true;
  }
  return CurrentFov();
}

}  // namespace render
