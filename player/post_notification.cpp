/*
 * Posts a core's event to its owner, choosing message and lParam by kind; other kinds post
 * nothing.
 */
#include "player/post_notification.h"

#include "player/media_player.h"
#include "player/player_notifications.h"

namespace player {

void PostNotificationToOwner(CMediaPlayer* core, int kind, int a, std::int32_t b,
                             std::uint32_t generation, platform::LParam endOfMedia) {
  if (!core) return;
  // The kind fills the low 32 bits and the generation the high 32: a pause (1159) of open 2 packs
  // to 0x200000487.
  const platform::WParam event = PackPlayerEvent({kind, generation});
  switch (kind) {
    case kNotifyStopped:
      core->PostToOwner(UM_PLAYER_EVENT, event, endOfMedia);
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

}  // namespace player
