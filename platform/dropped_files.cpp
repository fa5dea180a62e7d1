/*
 * Turns a drop into paths: URLs that are not local files are skipped silently, repeated ones stay
 * repeated.
 */
#include "platform/dropped_files.h"

#include <QMimeData>
#include <QUrl>

#include "platform/text_encoding.h"

namespace platform {

QStringList LocalFilesOf(const QMimeData* data) {
  QStringList files;
  if (!data) return files;
  for (const QUrl& url : data->urls())
    if (url.isLocalFile()) files.append(LocalFileOfUrl(url));
  return files;
}

}  // namespace platform
