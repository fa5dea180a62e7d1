#pragma once
#include <cstdint>

class CMediaPlayer;
class QString;

// The player core's notification function in the player window: turns an
// engine event into a message posted to the video surface's parent.
void NotifyPlayerWindow(CMediaPlayer* core, int kind, int a, std::int32_t b);

// A path names a still image when its last four characters are ".jpg" or
// ".bmp", ignoring case (".jpeg" and ".png" count as videos).
bool IsStillImagePath(const QString& path);
