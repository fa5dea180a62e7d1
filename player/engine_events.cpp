// The engine's event callbacks. They run on engine threads and only pass
// the event on through the core's notify function, with the generation of
// the open their media player belongs to.
#include "player/media_player.h"
#include "player/player_notifications.h"

void CMediaPlayer::Notify(const EngineEventSink& sink, int kind, int a, std::int32_t b) {
  if (NotifyFunction notify = notify_.load()) notify(this, kind, a, b, sink.generation);
}

void CMediaPlayer::OnMediaPlayerEvent(const libvlc_event_t* event, void* userData) {
  const auto* sink = static_cast<const EngineEventSink*>(userData);
  if (!sink || !sink->core || !event) return;
  CMediaPlayer& core = *sink->core;
  switch (event->type) {
    case libvlc_MediaPlayerPlaying:
      core.Notify(*sink, player::kNotifyPlaying, 0, static_cast<std::int32_t>(core.GetDuration()));
      break;
    case libvlc_MediaPlayerPaused:
      core.Notify(*sink, player::kNotifyPaused, 0, 0);
      break;
    case libvlc_MediaPlayerEndReached:
      core.Notify(*sink, player::kNotifyStopped, 0, 0);
      break;
    default:
      break;
  }
}

void CMediaPlayer::OnPositionEvent(const libvlc_event_t* event, void* userData) {
  const auto* sink = static_cast<const EngineEventSink*>(userData);
  if (!sink || !sink->core || !event || event->type != libvlc_MediaPlayerPositionChanged) return;
  const float position = event->u.media_player_position_changed.new_position;
  sink->core->Notify(*sink, player::kNotifyPosition, static_cast<int>(position * 100.0f), 0);
}
