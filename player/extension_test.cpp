#include "player/extension_test.h"

#include <QString>

#include "player/still_image_path.h"

bool IsStillImagePath(const QString& path) { return IsStillImageName(path.toUtf8().toStdString()); }
