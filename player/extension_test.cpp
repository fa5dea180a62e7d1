/*
 * Converts the path to UTF-8 and leaves the decision to IsStillImageName.
 */
#include "player/extension_test.h"

#include <QString>

#include "stitch/still_image_name.h"

bool IsStillImagePath(const QString& path) { return IsStillImageName(path.toUtf8().toStdString()); }
