#pragma once
// CMediaPlayer, the player core: binds the media engine and the conversion
// library by name, keeps the engine objects of one playback and its state,
// the lens maps of a camera file and the queued view navigation. Every
// operation runs on the owner's window thread; the engine's event
// callbacks only call notify.
#include <QImage>
#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>

#include "player/engine_entry_points.h"
#include "render/opengl_render.h"
#include "stitch/lens_map.h"

class CVideoControl;

enum PlayerState : std::int32_t { Idle = 0, Opened = 1, Playing = 2, Paused = 3, Stopped = 4 };

class CMediaPlayer;
// kind is one of the player::kNotify* values.
using NotifyFunction = void (*)(CMediaPlayer* core, int kind, int a, std::int32_t b);

// Floats of one lens map: 181 columns x 52 rows of (x, y).
constexpr int kLensMapFloats = 18824;

// PreparePanoramaSource results besides 0 (may be shown).
constexpr int kPanoramaRefused = 1;
constexpr int kPanoramaNoMemory = -1;

class CMediaPlayer {
 public:
  explicit CMediaPlayer(const player::EngineLibraryNames& names = {});
  ~CMediaPlayer();
  CMediaPlayer(const CMediaPlayer&) = delete;
  CMediaPlayer& operator=(const CMediaPlayer&) = delete;

  bool OpenForPlayback(const QString& path, bool still);
  void Play();
  void Pause();
  void Stop();
  void ReleaseEngine();
  void SetVolume(int value);
  void SetPosition(int percent);
  bool IsPlaying() const;
  std::int64_t GetDuration() const;
  // Empties the navigation queue and puts the current view back to its
  // start at its next frame.
  void ResetNavigation();
  // Wheel step: direction < 0 narrows the field of view by 10, otherwise
  // widens it, always from the current model's field of view.
  void QueueZoom(std::intptr_t direction);
  // A drag amount (pixels x 5) and a release speed (pixels per second);
  // each replaces one that RenderTick has not applied yet.
  void QueueDrag(float dx, float dy);
  void QueueFling(float vx, float vy);
  // Decides how path is shown: camera type, frame size, lens maps and the
  // starting view mode. 0 when it can be shown, kPanoramaRefused for a file
  // that is neither a camera file nor 2:1, kPanoramaNoMemory.
  int PreparePanoramaSource(bool still, const QString& path);
  // Applies the queued navigation to the current model and redraws a still
  // image; runs once a drawn frame (a still image: on its redraw timer).
  void RenderTick();

  player::EngineEntryPoints entry;
  PlayerState state = Idle;
  libvlc_instance_t* instance = nullptr;
  libvlc_media_player_t* mediaPlayer = nullptr;
  libvlc_media_t* media = nullptr;
  CVideoControl* videoWindow = nullptr;
  int glMajor = 0;
  std::unique_ptr<COpenglRender> renderer;

  float zoomTarget = 0.0f;
  bool zoomPending = false;
  float dragX = 0.0f;
  float dragY = 0.0f;
  bool dragPending = false;
  float flingX = 0.0f;
  float flingY = 0.0f;
  bool flingPending = false;

  bool isStill = false;
  int cameraType = 0;
  int frameWidth = 0;
  int frameHeight = 0;
  std::unique_ptr<stitch::LensMap> lensMapA;
  std::unique_ptr<stitch::LensMap> lensMapB;
  int viewMode = 0;

  // A still image loaded without OpenGL 2.0, drawn flat.
  QImage stillFallback;

  // Read on the engine's event threads while the window thread installs it.
  std::atomic<NotifyFunction> notify{nullptr};

 private:
  bool OpenStill(const QString& path);
  bool OpenVideo(const QString& path);
  bool AskForFlatPlayback();
  void CreateRendererIfNeeded();
  void ConfigureRenderer();
  void InstallVideoCallbacks();
  void AttachEngineEvents();
  void ReleaseMedia();
  void ApplyNavigationQueue();
  void DrawStill();
};

// The engine's event callbacks (user data: the CMediaPlayer).
void OnMediaPlayerEvent(const libvlc_event_t* event, void* userData);
void OnPositionEvent(const libvlc_event_t* event, void* userData);
