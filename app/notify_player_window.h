#pragma once
#include <cstdint>

class CMediaPlayer;

// The player window's notification function for its player core: turns an
// engine event into a message posted to the player window, tagged with the
// open it belongs to.
void NotifyPlayerWindow(CMediaPlayer* core, int kind, int a, std::int32_t b,
                        std::uint32_t generation);
