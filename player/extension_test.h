#pragma once
class QString;

// The open-file dialogs' filter: the media the player and the converter
// open, then everything.
inline constexpr char kMediaFilesFilter[] =
    "Files (*.jpg *.bmp *.rm *.rmvb *.flv *.f4v *.avi *.3gp *.mp4 *.wmv *.mpeg *.mpga *.asf "
    "*.dat *.mov);;All Files (*)";

// A path names a still image when its last four characters are ".jpg" or
// ".bmp", ignoring case (".jpeg" and ".png" count as videos).
bool IsStillImagePath(const QString& path);
