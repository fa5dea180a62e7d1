#pragma once
class QString;

// A path names a still image when its last four characters are ".jpg" or
// ".bmp", ignoring case (".jpeg" and ".png" count as videos).
bool IsStillImagePath(const QString& path);
