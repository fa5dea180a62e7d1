#pragma once
// What a player core reports to its owner: the notification kinds its
// engine events carry, and the two messages an owner's notification
// function posts them as.
#include <cstdint>

#include "platform/messages.h"

namespace player {

// Notification kinds passed to the core's notify function.
constexpr int kNotifyStopped = 1158;  // also: end of media
constexpr int kNotifyPaused = 1159;
constexpr int kNotifyPlaying = 1160;  // b = duration in ms, low 32 bits
constexpr int kNotifyPosition = 1161;  // a = position x 100

// lParam of UM_PLAYER_EVENT with kNotifyStopped.
constexpr platform::LParam kStopByUserInterface = 1175;
constexpr platform::LParam kStopAtEndOfMedia = 1176;

// wParam: a PlayerEvent (PackPlayerEvent); lParam: the duration with
// kNotifyPlaying, otherwise kStopByUserInterface, kStopAtEndOfMedia or 0.
constexpr unsigned UM_PLAYER_EVENT = 1162;
// wParam: a PlayerEvent of kind kNotifyPosition; lParam: position x 100.
constexpr unsigned UM_POSITION = 1134;

// The kind of an event and the open it belongs to. Engine events carry
// the core's open generation, so an owner can drop an event of a file that
// was replaced while the event waited in its queue; generation 0 (what a
// button or the window itself sends) always applies.
struct PlayerEvent {
  int kind = 0;
  std::uint32_t generation = 0;
};

constexpr platform::WParam PackPlayerEvent(PlayerEvent event) {
  return static_cast<platform::WParam>(static_cast<std::uint32_t>(event.kind)) |
         (static_cast<platform::WParam>(event.generation) << 32);
}

constexpr PlayerEvent UnpackPlayerEvent(platform::WParam wParam) {
  return {static_cast<int>(static_cast<std::uint32_t>(wParam & 0xFFFFFFFFu)),
          static_cast<std::uint32_t>(wParam >> 32)};
}

static_assert(sizeof(platform::WParam) >= 8, "a PlayerEvent needs a 64-bit wParam");

}  // namespace player
