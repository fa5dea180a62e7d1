// The engine's event callbacks. They run on engine threads and only pass
// the event on through the core's notify function.
#include "player/media_player.h"
#include "player/player_messages.h"

void OnMediaPlayerEvent(const libvlc_event_t* event, void* userData) {
  auto* core = static_cast<CMediaPlayer*>(userData);
  if (!core || !event) return;
  NotifyFunction notify = core->notify.load();
  if (!notify) return;
  switch (event->type) {
    case libvlc_MediaPlayerPlaying:
      notify(core, player::kNotifyPlaying, 0, static_cast<std::int32_t>(core->GetDuration()));
      break;
    case libvlc_MediaPlayerPaused:
      notify(core, player::kNotifyPaused, 0, 0);
      break;
    case libvlc_MediaPlayerEndReached:
      notify(core, player::kNotifyStopped, 0, 0);
      break;
    default:
      break;
  }
}

void OnPositionEvent(const libvlc_event_t* event, void* userData) {
  auto* core = static_cast<CMediaPlayer*>(userData);
  if (!core || !event || event->type != libvlc_MediaPlayerPositionChanged) return;
  NotifyFunction notify = core->notify.load();
  if (!notify) return;
  float position = event->u.media_player_position_changed.new_position;
  notify(core, player::kNotifyPosition, static_cast<int>(position * 100.0f), 0);
}
