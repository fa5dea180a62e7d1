#pragma once
#include <QString>

// The player's per-user folder: the path stored in "playerglobal.ini" in the
// temporary directory (tempDirectory ends with '/'), else the default folder
// "Torvex360 Player", which is then created (a failure is ignored).
QString ResolveUserFolder(const QString& tempDirectory);
