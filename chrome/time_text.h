#pragma once
// Playback times as the bottom bar shows them: hours, minutes and seconds,
// each at least two digits ("01:02:05"); hours are not limited to two
// digits ("100:00:00").
#include <QString>
#include <cstdint>

namespace chrome {

// Whole seconds of milliseconds; a negative time (the engine's "unknown")
// shows as "00:00:00".
QString FormatPlaybackTime(std::int64_t milliseconds);

}  // namespace chrome
