/*
 * Binds one player core to its surface, host and still-redraw timer. Drag and fling input is only
 * queued here; RenderTick hands it to the renderer. A video's drawn frames trigger that tick, a
 * still image's timer or exposure does.
 */
#include "player/panorama_view.h"

#include <QWidget>

namespace player {

// Member order matters: host_ keeps the surface's address and core_ a reference to host_.
PanoramaView::PanoramaView(QWidget* owner, const Options& options)
    : surface_(owner, options.role),
      host_(owner, &surface_),
      core_(host_),
      stillRedrawMs_(options.stillRedrawMs) {
  core_.SetNotify(options.notify);
  // Timeouts run on the owner's thread, as the owner's own timers do.
  QObject::connect(&stillRedraw_, &QTimer::timeout, owner, [this] { core_.RenderTick(); });
}

PanoramaView::~PanoramaView() { core_.ReleaseEngine(); }

int PanoramaView::PrepareSource(bool still, const QString& path) {
  return core_.PreparePanoramaSource(still, path);
}

bool PanoramaView::Open(const QString& path, bool still) {
  stillRedraw_.stop();  // only an opened still image is redrawn
  if (!core_.OpenForPlayback(path, still)) return false;
  // The default 25 ms period gives about 40 ticks a second.
  if (still) stillRedraw_.start(stillRedrawMs_);
  return true;
}

void PanoramaView::Stop() {
  core_.Stop();
  stillRedraw_.stop();
}

void PanoramaView::OnFrameDrawn() {
  // A frame message arriving after Stop fails this test, so it applies no navigation.
  if (IsShowingVideoFrames()) core_.RenderTick();
}

void PanoramaView::OnViewDrag(const render::ViewVector* amount) {
  if (amount) core_.QueueDrag(amount->x, amount->y);
}

void PanoramaView::OnViewFling(const render::ViewVector* speed) {
  if (speed) core_.QueueFling(speed->x, speed->y);
}

void PanoramaView::RedrawStill() {
  if (surface_.isVisible()) core_.RenderTick();
}

std::uint64_t PanoramaView::FramesDrawn() const {
  const COpenglRender* renderer = core_.Renderer();
  return renderer ? renderer->Statistics().framesDrawn : 0;
}

}  // namespace player
