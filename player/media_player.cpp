#include "player/media_player.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <iterator>

#include "platform/free_memory.h"
#include "platform/messages.h"
#include "platform/text_encoding.h"
#include "platform/trace.h"
#include "player/player_notifications.h"
#include "player/source_matrix.h"
#include "player/vout_callbacks.h"
#include "render/video_control.h"

namespace {

// Room for the UTF-8 form of a path handed to the engine; a longer path
// fails the open instead of being cut.
constexpr std::size_t kEnginePathBytes = 4824;

// The engine by default throws away any frame that reaches the display a
// little late. On a software renderer the first second (shader compilation,
// the decoder filling its queue) makes several frames a few milliseconds
// late, and each was lost. Shown late instead, the display is back on time
// within a few frames; frames far behind the clock are still dropped by the
// engine, so a machine that cannot keep up does not drift from the sound.
//
// The engine's video outputs are ours (the memory output behind the
// callbacks, which the callbacks name alone) and, on the flat path, the X11
// ones in our window. set_xwindow empties the player's output list, so the
// engine there tries every output it has; when it cannot reach the display
// it would end on the colour-ASCII or ASCII-art output, which takes over the
// terminal (and has crashed the process). Both outputs need Xlib, as do the
// engine's GLX and EGL-on-X11 ones, so without Xlib the flat path keeps the
// xcb outputs (XVideo, plain X11) and nothing else that could show a picture.
const char* const kEngineArguments[] = {"--no-drop-late-frames", "--no-skip-frames",
                                        "--no-avcodec-hurry-up", "--no-xlib"};

}  // namespace

CMediaPlayer::CMediaPlayer(player::PlayerHost& host, const player::EngineLibraryNames& names)
    : host_(host),
      entry_(player::ResolveEngineEntryPoints(names)),
      conversion_(conversion::LoadConversionLibrary()) {
  // The locale is the program's, set once at start: changing it here would
  // race with engine threads that already run.
  // A renderer without a window only reads the OpenGL version.
  COpenglRender probe(nullptr, 0, 0.0f);
  glMajor_ = probe.GlMajorVersion();
}

CMediaPlayer::~CMediaPlayer() {
  ReleaseEngine();
  stillFallback_ = QImage();
}

bool CMediaPlayer::OpenForPlayback(const QString& path, bool still) {
  if (!instance_) {
    instance_ = entry_.libvlc_new ? entry_.libvlc_new(static_cast<int>(std::size(kEngineArguments)),
                                                      kEngineArguments)
                                  : nullptr;
    if (!instance_) {
      state_ = Idle;
      return false;
    }
  }
  if (state_ != Idle) {
    // The owner stops the running playback before anything is replaced.
    host_.SendToOwner(player::UM_PLAYER_EVENT, player::PackPlayerEvent({player::kNotifyStopped, 0}),
                      0);
  }
  if (CVideoControl* surface = Surface()) surface->ShowStillImage(nullptr);
  if (isStill_ && renderer_) {
    // A still image's context lives on this thread; a video makes its own.
    isStill_ = false;
    renderer_->ReleaseShaders();
  }
  return still ? OpenStill(path) : OpenVideo(path);
}

float CMediaPlayer::SurfaceDiagonal() const {
  const CVideoControl* surface = Surface();
  if (!surface) return 0.0f;
  return std::hypot(static_cast<float>(surface->width()), static_cast<float>(surface->height()));
}

void CMediaPlayer::CreateRendererIfNeeded() {
  if (renderer_) return;
  CVideoControl* surface = Surface();
  const unsigned long xWindow = surface ? static_cast<unsigned long>(surface->winId()) : 0;
  renderer_ = std::make_unique<COpenglRender>(surface, xWindow, SurfaceDiagonal());
  renderer_->SetTurn(turn_);
  renderer_->ShowLevelGuides(levelGuides_);
}

void CMediaPlayer::ConfigureRenderer() {
  renderer_->ConfigureForSource(source_.camera_type, source_.facts.width, source_.facts.height,
                                source_.map_a.get(), source_.map_b.get());
  renderer_->SetSourceMatrix(SourceMatrix(source_.facts.matrix_coefficients));
}

bool CMediaPlayer::OpenStill(const QString& path) {
  platform::Trace("Open a jpg file\n");
  CreateRendererIfNeeded();
  isStill_ = true;
  openGeneration_.fetch_add(1);
  if (renderer_->GlMajorVersion() >= 2) {
    if (CVideoControl* surface = Surface()) surface->setFocus();
    ConfigureRenderer();
    renderer_->InitShaders();
    navigation_ = {};
    navigation_.zoomTarget = renderer_->BeginSource(false, viewMode_);
    bool ok = false;
    std::string utf8Path = platform::ToUtf8(path, &ok);
    return ok && renderer_->LoadImageFile(utf8Path) == kImageLoaded;
  }
  if (!host_.AskFlatPlayback()) return false;
  // The open succeeds even when the image cannot be read: the window then
  // simply shows nothing.
  // Read by the name's bytes: QImage::load would re-encode a non-UTF-8 name.
  std::ifstream file(platform::ToUtf8(path, nullptr), std::ios::binary);
  std::ostringstream contents;
  if (file) contents << file.rdbuf();
  const std::string bytes = std::move(contents).str();
  QImage image;
  if (image.loadFromData(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size()))))
    stillFallback_ = std::move(image);
  return true;
}

bool CMediaPlayer::OpenVideo(const QString& path) {
  std::array<char, kEnginePathBytes> utf8Path;
  if (!platform::ToUtf8(path, utf8Path.data(), utf8Path.size())) return false;
  libvlc_media_t* newMedia = entry_.libvlc_media_new_path
                                 ? entry_.libvlc_media_new_path(instance_, utf8Path.data())
                                 : nullptr;
  if (!newMedia) return false;
  ReleaseMedia();
  media_ = newMedia;

  ReleaseMediaPlayer();
  mediaPlayer_ = entry_.libvlc_media_player_new_from_media
                     ? entry_.libvlc_media_player_new_from_media(media_)
                     : nullptr;
  if (!mediaPlayer_) return false;
  openGeneration_.fetch_add(1);

  CreateRendererIfNeeded();
  if (renderer_->GlMajorVersion() >= 2) {
    ConfigureRenderer();
    navigation_.dragPending = navigation_.flingPending = false;
    navigation_.zoomTarget = renderer_->BeginSource(true, viewMode_);
    InstallVideoCallbacks();
  } else {
    if (!host_.AskFlatPlayback()) return false;
    if (entry_.libvlc_media_player_set_xwindow && Surface())
      entry_.libvlc_media_player_set_xwindow(mediaPlayer_,
                                             static_cast<uint32_t>(Surface()->winId()));
  }

  AttachEngineEvents();
  state_ = Opened;
  return true;
}

void CMediaPlayer::InstallVideoCallbacks() {
  if (entry_.libvlc_video_set_format_callbacks)
    entry_.libvlc_video_set_format_callbacks(mediaPlayer_, VoutFormat, VoutCleanup);
  if (entry_.libvlc_video_set_callbacks)
    entry_.libvlc_video_set_callbacks(mediaPlayer_, VoutLock, VoutUnlock, VoutDisplay,
                                      renderer_.get());
}

void CMediaPlayer::AttachEngineEvents() {
  eventSink_ = std::make_unique<EngineEventSink>(EngineEventSink{this, openGeneration_.load()});
  if (!entry_.libvlc_media_player_event_manager || !entry_.libvlc_event_attach) return;
  libvlc_event_manager_t* events = entry_.libvlc_media_player_event_manager(mediaPlayer_);
  if (!events) return;
  void* sink = eventSink_.get();
  entry_.libvlc_event_attach(events, libvlc_MediaPlayerEndReached, OnMediaPlayerEvent, sink);
  entry_.libvlc_event_attach(events, libvlc_MediaPlayerPlaying, OnMediaPlayerEvent, sink);
  entry_.libvlc_event_attach(events, libvlc_MediaPlayerPaused, OnMediaPlayerEvent, sink);
  entry_.libvlc_event_attach(events, libvlc_MediaPlayerPositionChanged, OnPositionEvent, sink);
}

void CMediaPlayer::Play() {
  if (state_ == Idle || !mediaPlayer_) return;
  if (entry_.libvlc_media_player_play) entry_.libvlc_media_player_play(mediaPlayer_);
  state_ = Playing;
  if (CVideoControl* surface = Surface()) surface->setFocus();
}

void CMediaPlayer::Pause() {
  if (state_ == Idle) return;
  if (mediaPlayer_) {
    if (entry_.libvlc_media_player_pause) entry_.libvlc_media_player_pause(mediaPlayer_);
    state_ = Paused;
  }
  if (CVideoControl* surface = Surface()) surface->setFocus();
}

void CMediaPlayer::Stop() {
  ResetNavigation();
  if (state_ == Idle || !mediaPlayer_) return;
  ReleaseMediaPlayer();
  state_ = Stopped;
  // The engine's threads have ended; their frames and decoder buffers are
  // free but stay resident in those threads' heaps until returned.
  platform::ReturnFreeMemory();
}

// Stopping joins the engine's threads: no event of this player arrives
// afterwards, so its sink may go with it.
void CMediaPlayer::ReleaseMediaPlayer() {
  if (mediaPlayer_) {
    if (entry_.libvlc_media_player_stop) entry_.libvlc_media_player_stop(mediaPlayer_);
    if (entry_.libvlc_media_player_release) entry_.libvlc_media_player_release(mediaPlayer_);
    mediaPlayer_ = nullptr;
  }
  eventSink_.reset();
}

void CMediaPlayer::ReleaseEngine() {
  ReleaseMediaPlayer();
  ReleaseMedia();
  if (instance_) {
    if (entry_.libvlc_release) entry_.libvlc_release(instance_);
    instance_ = nullptr;
  }
  state_ = Idle;
  if (renderer_) {
    if (isStill_) renderer_->ReleaseShaders();
    renderer_.reset();
  }
  source_.map_a.reset();
  source_.map_b.reset();
  if (CVideoControl* surface = Surface()) surface->ShowStillImage(nullptr);
  stillFallback_ = QImage();
}

void CMediaPlayer::ReleaseMedia() {
  if (media_ && entry_.libvlc_media_release) entry_.libvlc_media_release(media_);
  media_ = nullptr;
}

void CMediaPlayer::SetVolume(int value) {
  if (state_ == Idle || !mediaPlayer_ || !entry_.libvlc_audio_set_volume) return;
  entry_.libvlc_audio_set_volume(mediaPlayer_, value * 5 / 4);
}

void CMediaPlayer::SetPosition(int percent) {
  if (!mediaPlayer_ || !entry_.libvlc_media_player_set_position) return;
  entry_.libvlc_media_player_set_position(mediaPlayer_, static_cast<float>(percent) / 100.0f);
}

void CMediaPlayer::SetMute(bool mute) {
  if (state_ == Idle || !mediaPlayer_ || !entry_.libvlc_audio_set_mute) return;
  entry_.libvlc_audio_set_mute(mediaPlayer_, mute ? 1 : 0);
}

void CMediaPlayer::NextFrame() {
  if (mediaPlayer_ && entry_.libvlc_media_player_next_frame)
    entry_.libvlc_media_player_next_frame(mediaPlayer_);
}

bool CMediaPlayer::IsPlaying() const {
  return mediaPlayer_ && entry_.libvlc_media_player_is_playing &&
         entry_.libvlc_media_player_is_playing(mediaPlayer_) != 0;
}

std::int64_t CMediaPlayer::GetDuration() const {
  if (!mediaPlayer_ || !media_ || !entry_.libvlc_media_get_duration) return 0;
  return entry_.libvlc_media_get_duration(media_);
}

std::int64_t CMediaPlayer::GetTime() const {
  if (!mediaPlayer_ || !entry_.libvlc_media_player_get_time) return 0;
  const std::int64_t time = entry_.libvlc_media_player_get_time(mediaPlayer_);
  return time > 0 ? time : 0;
}
