#pragma once
// What an owner's notification function does with its core's reports: it
// posts them to the owner as UM_PLAYER_EVENT and UM_POSITION, tagged with
// the open they belong to. Owners differ only in how they read the end of
// the media: a stop with their own lParam.
#include <cstdint>

#include "platform/messages.h"

class CMediaPlayer;

namespace player {

void PostNotificationToOwner(CMediaPlayer* core, int kind, int a, std::int32_t b,
                             std::uint32_t generation, platform::LParam endOfMedia);

}  // namespace player
