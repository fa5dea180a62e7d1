#pragma once
// The names the desktop knows the program by. The application name stays
// "VideoPlayer": X takes the class part of WM_CLASS from it, and the
// player's desktop entry finds its windows by that class. The display name
// is what window managers, task bars and message boxes show.
#include <QString>

inline constexpr char kApplicationName[] = "VideoPlayer";
inline constexpr char kPlayerDisplayName[] = "Nivaro Player";
inline constexpr char kConverterDisplayName[] = "Nivaro Converter";

// Names the running application: the player, or the converter on its own
// (nivaro-player --converter).
void NameApplication(bool converterOnly);

// The player window's title for the window manager: "FILE – Nivaro Player"
// with the file title the caption bar shows, the display name alone when
// it shows none. Ending with the display name, it is taken as it is
// (otherwise the toolkit appends " — " and the display name itself).
QString PlayerWindowTitle(const QString& fileTitle);
