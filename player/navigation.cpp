// View navigation of the player core: the mouse input the video window
// reports is queued here (at most one zoom, one drag and one release speed)
// and applied to the renderer's current model once a drawn frame. The
// models are drawn on the engine's video-output thread, so every change to
// them here holds the renderer's drawLock.
#include <chrono>
#include <cmath>
#include <mutex>

#include "player/media_player.h"
#include "render/video_control.h"

namespace {

// A wheel step changes the field of view by this many degrees.
constexpr float kZoomStep = 10.0f;
// With the video window's factor of 5, a drag of n pixels turns the view by
// n x 600 / diagonal degrees.
constexpr float kDragDegreesPerHalfDiagonal = 60.0f;

}  // namespace

void CMediaPlayer::ResetNavigation() {
  dragX = dragY = 0.0f;
  flingX = flingY = 0.0f;
  dragPending = false;
  flingPending = false;
  if (!renderer) return;
  std::lock_guard lock(renderer->drawLock);
  if (CShapeModel* model = renderer->currentModel) {
    model->yawVelocity = model->pitchVelocity = 0.0f;
    model->resetPending = true;
  }
  zoomTarget = renderer->currentModel ? renderer->currentModel->fov : renderer->defaultViewFov;
}

void CMediaPlayer::QueueZoom(std::intptr_t direction) {
  if (!renderer) return;
  std::lock_guard lock(renderer->drawLock);
  // Each step starts from the model's field of view, so a second step before
  // the next frame replaces the first instead of adding to it.
  const float fov = renderer->currentModel ? renderer->currentModel->fov : renderer->defaultViewFov;
  zoomTarget = direction < 0 ? fov - kZoomStep : fov + kZoomStep;
  zoomPending = true;
}

void CMediaPlayer::QueueDrag(float dx, float dy) {
  dragX = dx;
  dragY = dy;
  dragPending = true;
}

void CMediaPlayer::QueueFling(float vx, float vy) {
  flingX = vx;
  flingY = vy;
  flingPending = true;
}

void CMediaPlayer::RenderTick() {
  if (!renderer) return;
  ApplyNavigationQueue();
  if (isStill) DrawStill();
}

void CMediaPlayer::ApplyNavigationQueue() {
  const float width = videoWindow ? static_cast<float>(videoWindow->width()) : 0.0f;
  const float height = videoWindow ? static_cast<float>(videoWindow->height()) : 0.0f;
  const float diagonal = std::sqrt(width * width + height * height);

  const auto waitStart = std::chrono::steady_clock::now();
  std::lock_guard lock(renderer->drawLock);
  renderer->drawStatistics.windowLockWaits++;
  renderer->drawStatistics.windowLockWaitNanoseconds += static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() -
                                                           waitStart)
          .count());
  CShapeModel* model = renderer->currentModel;
  if (zoomPending) {
    zoomPending = false;
    if (model) model->SetFov(zoomTarget);
  }
  // A window without area has no diagonal to scale by: movement queued
  // against it is dropped rather than turned into an infinite angle.
  if ((dragPending || flingPending) && !(diagonal > 0.0f)) {
    dragPending = flingPending = false;
    return;
  }
  if ((dragPending || flingPending) && model) {
    model->viewDiagonal = diagonal;
    model->halfDiagonal = diagonal * 0.5f;
  }
  if (dragPending) {
    dragPending = false;
    if (model) {
      model->resetPending = false;
      model->yaw += dragX * kDragDegreesPerHalfDiagonal / model->halfDiagonal;
      model->pitch += dragY * kDragDegreesPerHalfDiagonal / model->halfDiagonal;
    }
  }
  if (flingPending) {
    flingPending = false;
    if (model) {
      model->resetPending = false;
      model->yawVelocity = flingX / model->viewDiagonal;
      // The in-dome view never glides vertically.
      if (renderer->appliedMode != kViewIndome) model->pitchVelocity = flingY / model->viewDiagonal;
    }
  }
}

void CMediaPlayer::DrawStill() {
  if (renderer->glMajorVersion >= 2) {
    renderer->DrawFrame(nullptr);
  } else if (videoWindow && videoWindow->StillImage() != &stillFallback) {
    // Without OpenGL 2.0 the surface paints the image itself, stretched.
    videoWindow->ShowStillImage(&stillFallback);
  }
}
