/*
 * Passes a user-interface path to the stitch check as UTF-8; a failed conversion answers false.
 */
#include "player/media_files.h"

#include <QString>

#include "platform/text_encoding.h"

#include "stitch/still_image_file.h"

bool IsStillImageFile(const QString& path) {
  bool converted = false;
  const std::string narrowPath = platform::ToUtf8(path, &converted);
  return converted && stitch::IsStillImageFile(narrowPath);
}
