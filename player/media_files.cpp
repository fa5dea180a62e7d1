#include "player/media_files.h"

#include <QString>

#include "stitch/still_image_file.h"

bool IsStillImageFile(const QString& path) {
  return stitch::IsStillImageFile(path.toUtf8().toStdString());
}
