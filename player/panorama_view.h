#pragma once
// PanoramaView: the panorama one window shows. It holds the video surface
// (a child of that window), the host through which the player core reaches
// the window, the player core, and what every owner wires the same way:
// RenderTick once a drawn frame, the surface's drag, release speed and
// wheel handed to the core's navigation queue, and the timer that redraws
// a still image.
//
// The surface still reports to the window: its messages reach the
// window's WindowProc, which hands them to the handlers below. The window
// keeps what is its own (chrome, markers, layout).
#include <QString>
#include <QTimer>
#include <cstdint>

#include "platform/messages.h"
#include "player/media_player.h"
#include "player/player_host.h"
#include "render/video_control.h"
#include "render/video_surface_messages.h"

class QWidget;

namespace player {

class PanoramaView {
 public:
  struct Options {
    render::SurfaceRole role = render::SurfaceRole::kPlayerWindow;
    // The owner's notification function, installed in the core.
    NotifyFunction notify = nullptr;
    // The still-redraw timer's period.
    int stillRedrawMs = 25;
  };

  // owner is the window the surface belongs to and reports to; it outlives
  // the view.
  PanoramaView(QWidget* owner, const Options& options);
  // Stops the engine drawing into the surface and posting to the owner.
  ~PanoramaView();
  PanoramaView(const PanoramaView&) = delete;
  PanoramaView& operator=(const PanoramaView&) = delete;

  // The source: decides how path is shown (0, kPanoramaRefused or
  // kPanoramaNoMemory) and opens it; an opened still image is redrawn on
  // the still-redraw timer until the next open or stop. A video waits for
  // Play.
  int PrepareSource(bool still, const QString& path);
  bool Open(const QString& path, bool still);

  // Playback; each does nothing the core would not.
  void Play() { core_.Play(); }
  void Pause() { core_.Pause(); }
  // Ends the playback and the still image's redraws; the file can be
  // opened again.
  void Stop();
  void Seek(int percent) { core_.SetPosition(percent); }
  void ReleaseEngine() { core_.ReleaseEngine(); }
  PlayerState State() const { return core_.State(); }
  bool IsPlaying() const { return core_.IsPlaying(); }
  // Playing or paused: the engine draws frames and redraws a paused one.
  bool IsShowingVideoFrames() const { return core_.IsPlaying() || core_.State() == Paused; }
  std::int64_t Time() const { return core_.GetTime(); }
  std::int64_t Duration() const { return core_.GetDuration(); }
  std::uint32_t OpenGeneration() const { return core_.OpenGeneration(); }

  // The still image's redraws (a path replaced before it opens stops them).
  bool IsRedrawingStill() const { return stillRedraw_.isActive(); }
  void StopStillRedraw() { stillRedraw_.stop(); }

  // What the surface reports, handed on by the owner's WindowProc.
  // UM_FRAME_DRAWN: the queued navigation goes to the renderer once a
  // drawn frame.
  void OnFrameDrawn();
  void OnViewDrag(const render::ViewVector* amount);
  void OnViewFling(const render::ViewVector* speed);
  void OnViewZoom(platform::LParam direction) { core_.QueueZoom(direction); }
  // A still image drawn again at once (the surface was exposed, or the
  // owner painted); nothing while the surface is hidden.
  void RedrawStill();

  // The view.
  void SetViewMode(int mode) { core_.SetViewMode(mode); }
  void SetUpsideDown(bool upsideDown) { core_.SetUpsideDown(upsideDown); }
  void ResetView() { core_.ResetNavigation(); }
  // The picture turned as the converter's --orient YAW,PITCH,ROLL would
  // turn the file (the Sphere and Tile views, a single lens's half ball;
  // RenderState::turnShown says whether the current view shows it), kept
  // for later files; a still image is redrawn at once, a video's next frame
  // shows it.
  void SetTurn(const stitch::ViewAngles& turn) { core_.SetTurn(turn); }
  stitch::ViewAngles Turn() const { return core_.Turn(); }
  // The turned panorama's horizon and centre mark drawn over the picture.
  void ShowLevelGuides(bool show) { core_.ShowLevelGuides(show); }
  bool LevelGuidesShown() const { return core_.LevelGuidesShown(); }
  void FaceForward() { core_.FaceForward(); }

  // The renderer's read-outs: null before the first open.
  COpenglRender* Renderer() const { return core_.Renderer(); }
  // Frames the renderer has drawn and swapped so far (0 without one).
  std::uint64_t FramesDrawn() const;

  CVideoControl& Surface() { return surface_; }
  const CVideoControl& Surface() const { return surface_; }
  // The core itself, for what only one window needs (the conversion
  // library's entry points, the OpenGL version, the camera facts).
  CMediaPlayer& Core() { return core_; }
  const CMediaPlayer& Core() const { return core_; }

 private:
  CVideoControl surface_;
  WindowPlayerHost host_;
  CMediaPlayer core_;
  const int stillRedrawMs_;
  QTimer stillRedraw_;
};

}  // namespace player
