/*
 * Turns the core's playback events into messages for the video surface's parent window, and tells
 * still images from videos by file name.
 */
#include "player/notify_player_window.h"

#include <QString>
#include "render/video_control.h"

#include "player/media_player.h"
#include "player/player_messages.h"
#include "stitch/still_image_name.h"

void NotifyPlayerWindow(CMediaPlayer* core, int kind, int a, std::int32_t b) {
  if (!core || !core->videoWindow) return;
  QWidget* window = core->videoWindow->parentWidget();
  if (!window) return;
  using namespace player;
  switch (kind) {
    case kNotifyStopped:
      // The end of the media reaches the window as a stop; lParam sets it apart from a stop made
      // through the user interface.
      platform::PostWindowMessage(window, UM_PLAYER_EVENT, kNotifyStopped, kStopAtEndOfMedia);
      break;
    case kNotifyPaused:
      platform::PostWindowMessage(window, UM_PLAYER_EVENT, kNotifyPaused, 0);
      break;
    case kNotifyPlaying:
      platform::PostWindowMessage(window, UM_PLAYER_EVENT, kNotifyPlaying, b);
      break;
    case kNotifyPosition:
      // The position travels in lParam, so 0.5 arrives as 50, and b takes wParam.
      platform::PostWindowMessage(window, UM_POSITION, static_cast<platform::WParam>(b), a);
      break;
    default:
      break;
  }
}

bool IsStillImagePath(const QString& path) { return IsStillImageName(path.toUtf8().toStdString()); }
