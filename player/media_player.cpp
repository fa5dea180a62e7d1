#include "player/media_player.h"

#include "render/video_control.h"
#include <array>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <iterator>

#include "platform/dialog_service.h"
#include "platform/messages.h"
#include "platform/text_encoding.h"
#include "player/player_messages.h"
#include "player/vout_callbacks.h"

namespace {

// Room for the UTF-8 form of a path handed to the engine; a longer path
// fails the open instead of being cut.
constexpr std::size_t kEnginePathBytes = 4824;

const char* const kFlatPlaybackQuestion =
    "The driver of Video Card does not support OpenGL2.0. Do you want to play as "
    "non-panoramic video?";

// The engine by default throws away any frame that reaches the display a
// little late. On a software renderer the first second (shader compilation,
// the decoder filling its queue) makes several frames a few milliseconds
// late, and each was lost. Shown late instead, the display is back on time
// within a few frames; frames far behind the clock are still dropped by the
// engine, so a machine that cannot keep up does not drift from the sound.
const char* const kEngineArguments[] = {"--no-drop-late-frames", "--no-skip-frames",
                                        "--no-avcodec-hurry-up"};

}  // namespace

CMediaPlayer::CMediaPlayer(const player::EngineLibraryNames& names)
    : entry(player::ResolveEngineEntryPoints(names)) {
  std::setlocale(LC_ALL, "");
  // A renderer without a window only reads the OpenGL version.
  COpenglRender probe(nullptr, 0, 0.0f);
  glMajor = probe.glMajorVersion;
}

CMediaPlayer::~CMediaPlayer() {
  ReleaseEngine();
  stillFallback = QImage();
}

bool CMediaPlayer::OpenForPlayback(const QString& path, bool still) {
  if (!instance) {
    instance = entry.libvlc_new ? entry.libvlc_new(static_cast<int>(std::size(kEngineArguments)),
                                                   kEngineArguments)
                                : nullptr;
    if (!instance) {
      state = Idle;
      return false;
    }
  }
  if (state != Idle && videoWindow) {
    // The owner stops the running playback before anything is replaced.
    platform::SendWindowMessage(videoWindow->parentWidget(), player::UM_PLAYER_EVENT,
                                player::kNotifyStopped, 0);
  }
  if (videoWindow) videoWindow->ShowStillImage(nullptr);
  if (isStill && renderer) {
    // A still image's context lives on this thread; a video makes its own.
    isStill = false;
    renderer->ReleaseShaders();
  }
  return still ? OpenStill(path) : OpenVideo(path);
}

void CMediaPlayer::CreateRendererIfNeeded() {
  if (renderer) return;
  const QObject* window = videoWindow;
  unsigned long xWindow = videoWindow ? static_cast<unsigned long>(videoWindow->winId()) : 0;
  const float diagonal =
      videoWindow ? std::hypot(static_cast<float>(videoWindow->width()),
                               static_cast<float>(videoWindow->height()))
                  : 0.0f;
  renderer = std::make_unique<COpenglRender>(const_cast<QObject*>(window), xWindow, diagonal);
}

void CMediaPlayer::ConfigureRenderer() {
  auto floats = [](const std::unique_ptr<stitch::LensMap>& map) {
    return map ? &map->points[0].x : nullptr;
  };
  renderer->ConfigureForSource(cameraType, frameWidth, frameHeight, floats(lensMapA),
                               floats(lensMapB));
}

bool CMediaPlayer::OpenStill(const QString& path) {
  std::printf("Open a jpg file\n");
  std::fflush(stdout);
  CreateRendererIfNeeded();
  isStill = true;
  if (renderer->glMajorVersion >= 2) {
    if (videoWindow) videoWindow->setFocus();
    ConfigureRenderer();
    renderer->InitShaders();
    renderer->appliedMode = -1;
    renderer->SetViewMode(viewMode);
    zoomTarget = renderer->CurrentFov();
    zoomPending = dragPending = flingPending = false;
    renderer->videoSource = false;
    bool ok = false;
    std::string utf8Path = platform::ToUtf8(path, &ok);
    return ok && renderer->LoadImageFile(utf8Path) == kImageLoaded;
  }
  if (!AskForFlatPlayback()) return false;
  // The open succeeds even when the image cannot be read: the window then
  // simply shows nothing.
  QImage image;
  if (image.load(path)) stillFallback = std::move(image);
  return true;
}

bool CMediaPlayer::OpenVideo(const QString& path) {
  std::array<char, kEnginePathBytes> utf8Path;
  if (!platform::ToUtf8(path, utf8Path.data(), utf8Path.size())) return false;
  libvlc_media_t* newMedia =
      entry.libvlc_media_new_path ? entry.libvlc_media_new_path(instance, utf8Path.data()) : nullptr;
  if (!newMedia) return false;
  ReleaseMedia();
  media = newMedia;

  if (mediaPlayer && entry.libvlc_media_player_release) entry.libvlc_media_player_release(mediaPlayer);
  mediaPlayer = entry.libvlc_media_player_new_from_media
                    ? entry.libvlc_media_player_new_from_media(media)
                    : nullptr;
  if (!mediaPlayer) return false;

  CreateRendererIfNeeded();
  if (renderer->glMajorVersion >= 2) {
    ConfigureRenderer();
    dragPending = flingPending = false;
    renderer->videoSource = true;
    renderer->appliedMode = -1;
    if (viewMode != -1) renderer->SetViewMode(viewMode);
    zoomTarget = renderer->CurrentFov();
    InstallVideoCallbacks();
  } else {
    if (!AskForFlatPlayback()) return false;
    if (entry.libvlc_media_player_set_xwindow && videoWindow)
      entry.libvlc_media_player_set_xwindow(mediaPlayer,
                                            static_cast<uint32_t>(videoWindow->winId()));
  }

  AttachEngineEvents();
  state = Opened;
  return true;
}

bool CMediaPlayer::AskForFlatPlayback() {
  platform::MessageBoxRequest question{kFlatPlaybackQuestion, QString(),
                                       platform::MessageBoxButtons::OkCancel};
  return platform::Dialogs().MessageBox(videoWindow, question) == platform::DialogResult::Ok;
}

void CMediaPlayer::InstallVideoCallbacks() {
  if (entry.libvlc_video_set_format_callbacks)
    entry.libvlc_video_set_format_callbacks(mediaPlayer, VoutFormat, VoutCleanup);
  if (entry.libvlc_video_set_callbacks)
    entry.libvlc_video_set_callbacks(mediaPlayer, VoutLock, VoutUnlock, VoutDisplay,
                                     renderer.get());
}

void CMediaPlayer::AttachEngineEvents() {
  if (!entry.libvlc_media_player_event_manager || !entry.libvlc_event_attach) return;
  libvlc_event_manager_t* events = entry.libvlc_media_player_event_manager(mediaPlayer);
  if (!events) return;
  entry.libvlc_event_attach(events, libvlc_MediaPlayerEndReached, OnMediaPlayerEvent, this);
  entry.libvlc_event_attach(events, libvlc_MediaPlayerPlaying, OnMediaPlayerEvent, this);
  entry.libvlc_event_attach(events, libvlc_MediaPlayerPaused, OnMediaPlayerEvent, this);
  entry.libvlc_event_attach(events, libvlc_MediaPlayerPositionChanged, OnPositionEvent, this);
}

void CMediaPlayer::Play() {
  if (state == Idle || !mediaPlayer) return;
  if (entry.libvlc_media_player_play) entry.libvlc_media_player_play(mediaPlayer);
  state = Playing;
  if (videoWindow) videoWindow->setFocus();
}

void CMediaPlayer::Pause() {
  if (state == Idle) return;
  if (mediaPlayer) {
    if (entry.libvlc_media_player_pause) entry.libvlc_media_player_pause(mediaPlayer);
    state = Paused;
  }
  if (videoWindow) videoWindow->setFocus();
}

void CMediaPlayer::Stop() {
  ResetNavigation();
  if (state == Idle || !mediaPlayer) return;
  if (entry.libvlc_media_player_stop) entry.libvlc_media_player_stop(mediaPlayer);
  if (entry.libvlc_media_player_release) entry.libvlc_media_player_release(mediaPlayer);
  mediaPlayer = nullptr;
  state = Stopped;
}

void CMediaPlayer::ReleaseEngine() {
  if (mediaPlayer) {
    if (entry.libvlc_media_player_stop) entry.libvlc_media_player_stop(mediaPlayer);
    if (entry.libvlc_media_player_release) entry.libvlc_media_player_release(mediaPlayer);
    mediaPlayer = nullptr;
  }
  ReleaseMedia();
  if (instance) {
    if (entry.libvlc_release) entry.libvlc_release(instance);
    instance = nullptr;
  }
  state = Idle;
  if (renderer) {
    if (isStill) renderer->ReleaseShaders();
    renderer.reset();
  }
  lensMapA.reset();
  lensMapB.reset();
  if (videoWindow) videoWindow->ShowStillImage(nullptr);
  stillFallback = QImage();
}

void CMediaPlayer::ReleaseMedia() {
  if (media && entry.libvlc_media_release) entry.libvlc_media_release(media);
  media = nullptr;
}

void CMediaPlayer::SetVolume(int value) {
  if (state == Idle || !mediaPlayer || !entry.libvlc_audio_set_volume) return;
  entry.libvlc_audio_set_volume(mediaPlayer, value * 5 / 4);
}

void CMediaPlayer::SetPosition(int percent) {
  if (!mediaPlayer || !entry.libvlc_media_player_set_position) return;
  entry.libvlc_media_player_set_position(mediaPlayer, static_cast<float>(percent) / 100.0f);
}

bool CMediaPlayer::IsPlaying() const {
  return mediaPlayer && entry.libvlc_media_player_is_playing &&
         entry.libvlc_media_player_is_playing(mediaPlayer) != 0;
}

std::int64_t CMediaPlayer::GetDuration() const {
  if (!mediaPlayer || !media || !entry.libvlc_media_get_duration) return 0;
  return entry.libvlc_media_get_duration(media);
}
