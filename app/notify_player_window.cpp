/*
 * Forwards an engine event to the core's owner, with kStopAtEndOfMedia as the extra argument.
 */
#include "app/notify_player_window.h"

#include "player/player_notifications.h"
#include "player/post_notification.h"

void NotifyPlayerWindow(CMediaPlayer* core, int kind, int a, std::int32_t b,
                        std::uint32_t generation) {
  player::PostNotificationToOwner(core, kind, a, b, generation, player::kStopAtEndOfMedia);
}
