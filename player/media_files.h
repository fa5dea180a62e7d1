#pragma once
class QString;

// The open-file dialogs' filter: the media the player and the converter
// open (with the names cameras and phones give photos, in both cases: the
// system's own dialog may match case-sensitively), then everything.
inline constexpr char kMediaFilesFilter[] =
    "Files (*.jpg *.bmp *.rm *.rmvb *.flv *.f4v *.avi *.3gp *.mp4 *.wmv *.mpeg *.mpga *.asf "
    "*.dat *.mov *.jpeg *.JPG *.JPEG *.mkv *.webm *.m4v *.mts *.m2ts *.ts);;All Files (*)";

// stitch::IsStillImageFile for a path of the user interface: a still image
// by its first bytes, by its name when it cannot be read.
bool IsStillImageFile(const QString& path);
