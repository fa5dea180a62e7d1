#include "app/notify_player_window.h"

#include "player/media_player.h"
#include "player/player_notifications.h"

void NotifyPlayerWindow(CMediaPlayer* core, int kind, int a, std::int32_t b,
                        std::uint32_t generation) {
  if (!core) return;
  using namespace player;
  const platform::WParam event = PackPlayerEvent({kind, generation});
  switch (kind) {
    case kNotifyStopped:
      core->PostToOwner(UM_PLAYER_EVENT, event, kStopAtEndOfMedia);
      break;
    case kNotifyPaused:
      core->PostToOwner(UM_PLAYER_EVENT, event, 0);
      break;
    case kNotifyPlaying:
      core->PostToOwner(UM_PLAYER_EVENT, event, b);
      break;
    case kNotifyPosition:
      core->PostToOwner(UM_POSITION, event, a);
      break;
    default:
      break;
  }
}
