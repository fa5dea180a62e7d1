#pragma once
// CMediaPlayer, the player core: binds the media engine and the conversion
// library by name, keeps the engine objects of one playback and its state,
// the renderer that draws it, the lens maps of a camera file and the queued
// view navigation. It talks to the window that owns it only through its
// PlayerHost.
#include <QImage>
#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>

#include "libconvert/conversion_binding.h"
#include "player/engine_entry_points.h"
#include "player/player_host.h"
#include "render/navigation_input.h"
#include "render/opengl_render.h"
#include "stitch/panorama_source.h"
#include "stitch/view_rotation.h"

class CVideoControl;

enum PlayerState : std::int32_t { Idle = 0, Opened = 1, Playing = 2, Paused = 3, Stopped = 4 };

class CMediaPlayer;
// kind is one of the player::kNotify* values; generation is the open the
// event belongs to (OpenGeneration at the time of that open).
using NotifyFunction = void (*)(CMediaPlayer* core, int kind, int a, std::int32_t b,
                                std::uint32_t generation);

// PreparePanoramaSource results besides 0 (may be shown).
constexpr int kPanoramaRefused = 1;
constexpr int kPanoramaNoMemory = -1;

class CMediaPlayer {
 public:
  explicit CMediaPlayer(player::PlayerHost& host, const player::EngineLibraryNames& names = {});
  ~CMediaPlayer();
  CMediaPlayer(const CMediaPlayer&) = delete;
  CMediaPlayer& operator=(const CMediaPlayer&) = delete;

  // Window thread, all of them.
  bool OpenForPlayback(const QString& path, bool still);
  void Play();
  void Pause();
  void Stop();
  void ReleaseEngine();
  void SetVolume(int value);
  void SetPosition(int percent);
  void SetMute(bool mute);
  void NextFrame();
  bool IsPlaying() const;
  std::int64_t GetDuration() const;
  // Elapsed time of the playback in ms; 0 without one.
  std::int64_t GetTime() const;
  // Decides how path is shown: reads the source's record (camera type,
  // frame size, matrix, lens maps; the calibration block deciphered once)
  // and the starting view mode. 0 when it can be shown, kPanoramaRefused for a file
  // that is neither a camera file nor 2:1, kPanoramaNoMemory.
  int PreparePanoramaSource(bool still, const QString& path);

  // View navigation (window thread).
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
  // Applies the queued navigation to the current model and redraws a still
  // image; runs once a drawn frame (a still image: on its redraw timer).
  void RenderTick();
  // The view mode for this and later files (0, 1, 3, 4, 5).
  void SetViewMode(int mode);
  void SetUpsideDown(bool upsideDown);
  // The picture turned as the converter's --orient turns it, and the level
  // guides over it, for this and later files; a still image is drawn again
  // at once.
  void SetTurn(const stitch::ViewAngles& turn);
  stitch::ViewAngles Turn() const { return turn_; }
  void ShowLevelGuides(bool show);
  bool LevelGuidesShown() const { return levelGuides_; }
  // The Sphere view looks at the converter's forward (a still is redrawn).
  void FaceForward();
  // The input queued for the next RenderTick.
  const NavigationInput& QueuedNavigation() const { return navigation_; }

  // The owner's notification function for engine events (any thread may
  // read it; null: none).
  void SetNotify(NotifyFunction notify) { notify_.store(notify); }
  // Posts to the owner; for notification functions, from any thread.
  void PostToOwner(unsigned message, platform::WParam wParam, platform::LParam lParam) {
    host_.PostToOwner(message, wParam, lParam);
  }
  // Counts the opens of media; engine events carry the count of theirs.
  std::uint32_t OpenGeneration() const { return openGeneration_.load(); }

  // What the core holds, for its owner (window thread).
  PlayerState State() const { return state_; }
  bool IsStill() const { return isStill_; }
  // The open source's record: get_camera_type's value, MediaInfo's size.
  int CameraType() const { return source_.camera_type; }
  int FrameWidth() const { return source_.facts.width; }
  int FrameHeight() const { return source_.facts.height; }
  int ViewMode() const { return viewMode_; }
  int GlMajor() const { return glMajor_; }
  bool HasLensMaps() const { return source_.map_a != nullptr || source_.map_b != nullptr; }
  const QImage& StillFallback() const { return stillFallback_; }
  const player::EngineEntryPoints& Entries() const { return entry_; }
  // The conversion library's entry points (the converter's video job).
  const conversion::ConversionLibrary& Conversion() const { return conversion_; }
  // The renderer of the open file, null before the first open; it guards
  // its own state, so its reads (State, Statistics) are safe while it draws.
  COpenglRender* Renderer() const { return renderer_.get(); }
  // The engine's objects of the current playback (statistics, tests).
  libvlc_media_player_t* EngineMediaPlayer() const { return mediaPlayer_; }
  libvlc_media_t* EngineMedia() const { return media_; }
  bool HasEngineInstance() const { return instance_ != nullptr; }

  // What an engine event callback gets as user data: the core and the
  // open its media player belongs to.
  struct EngineEventSink {
    CMediaPlayer* core;
    std::uint32_t generation;
  };
  // The engine's event callbacks (user data: an EngineEventSink).
  static void OnMediaPlayerEvent(const libvlc_event_t* event, void* userData);
  static void OnPositionEvent(const libvlc_event_t* event, void* userData);

 private:

  bool OpenStill(const QString& path);
  bool OpenVideo(const QString& path);
  CVideoControl* Surface() const { return host_.VideoSurface(); }
  float SurfaceDiagonal() const;
  void CreateRendererIfNeeded();
  void ConfigureRenderer();
  void InstallVideoCallbacks();
  void AttachEngineEvents();
  void ReleaseMediaPlayer();
  void ReleaseMedia();
  void DrawStill();
  void Notify(const EngineEventSink& sink, int kind, int a, std::int32_t b);

  // Set at construction, then only read (any thread).
  player::PlayerHost& host_;
  const player::EngineEntryPoints entry_;
  const conversion::ConversionLibrary conversion_;
  int glMajor_ = 0;

  // Read by the engine's event threads, written by the window thread.
  std::atomic<NotifyFunction> notify_{nullptr};
  std::atomic<std::uint32_t> openGeneration_{0};

  // The window thread's alone. The renderer is shared with the video
  // thread and serialises itself.
  PlayerState state_ = Idle;
  libvlc_instance_t* instance_ = nullptr;
  libvlc_media_player_t* mediaPlayer_ = nullptr;
  libvlc_media_t* media_ = nullptr;
  // Lives as long as mediaPlayer_ (its events name it).
  std::unique_ptr<EngineEventSink> eventSink_;
  std::unique_ptr<COpenglRender> renderer_;
  NavigationInput navigation_;
  bool isStill_ = false;
  // Read once per open; its map buffers are kept for the next camera file.
  stitch::PanoramaSourceRecord source_;
  int viewMode_ = 0;
  stitch::ViewAngles turn_;
  bool levelGuides_ = false;
  // A still image loaded without OpenGL 2.0, drawn flat.
  QImage stillFallback_;
};
