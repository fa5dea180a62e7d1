// View navigation of the player core: the mouse input the video window
// reports is queued here (at most one zoom, one drag and one release speed)
// and handed to the renderer, which applies it to its current model under
// its own lock, once a drawn frame.
#include "player/media_player.h"
#include "render/video_control.h"

namespace {

// A wheel step changes the field of view by this many degrees.
constexpr float kZoomStep = 10.0f;

}  // namespace

void CMediaPlayer::ResetNavigation() {
  navigation_.dragX = navigation_.dragY = 0.0f;
  navigation_.flingX = navigation_.flingY = 0.0f;
  navigation_.dragPending = navigation_.flingPending = false;
  if (renderer_) navigation_.zoomTarget = renderer_->ResetView();
}

void CMediaPlayer::QueueZoom(std::intptr_t direction) {
  if (!renderer_) return;
  // Each step starts from the model's field of view, so a second step before
  // the next frame replaces the first instead of adding to it.
  const float fov = renderer_->CurrentFov();
  navigation_.zoomTarget = direction < 0 ? fov - kZoomStep : fov + kZoomStep;
  navigation_.zoomPending = true;
}

void CMediaPlayer::QueueDrag(float dx, float dy) {
  navigation_.dragX = dx;
  navigation_.dragY = dy;
  navigation_.dragPending = true;
}

void CMediaPlayer::QueueFling(float vx, float vy) {
  navigation_.flingX = vx;
  navigation_.flingY = vy;
  navigation_.flingPending = true;
}

void CMediaPlayer::RenderTick() {
  if (!renderer_) return;
  navigation_.windowDiagonal = SurfaceDiagonal();
  renderer_->ApplyNavigation(navigation_);
  navigation_.zoomPending = navigation_.dragPending = navigation_.flingPending = false;
  if (isStill_) DrawStill();
}

void CMediaPlayer::SetViewMode(int mode) {
  viewMode_ = mode;
  if (!renderer_) return;
  renderer_->SetViewMode(mode);
  if (CVideoControl* surface = Surface()) surface->setFocus();
}

void CMediaPlayer::SetUpsideDown(bool upsideDown) {
  if (renderer_) renderer_->SetUpsideDown(upsideDown);
}

void CMediaPlayer::SetTurn(const stitch::ViewAngles& turn) {
  turn_ = turn;
  if (!renderer_) return;
  renderer_->SetTurn(turn);
  if (isStill_) DrawStill();
}

void CMediaPlayer::FaceForward() {
  if (!renderer_) return;
  renderer_->FaceForward();
  if (isStill_) DrawStill();
}

void CMediaPlayer::ShowLevelGuides(bool show) {
  levelGuides_ = show;
  if (!renderer_) return;
  renderer_->ShowLevelGuides(show);
  if (isStill_) DrawStill();
}

void CMediaPlayer::DrawStill() {
  if (renderer_->GlMajorVersion() >= 2) {
    renderer_->DrawFrame(nullptr);
  } else if (CVideoControl* surface = Surface(); surface && surface->StillImage() != &stillFallback_) {
    // Without OpenGL 2.0 the surface paints the image itself, stretched.
    surface->ShowStillImage(&stillFallback_);
  }
}
