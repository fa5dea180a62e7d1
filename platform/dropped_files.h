#pragma once
// The local files a drag carries, as the windows open them: every window
// and the video surface accept the same drops and read the same paths.
#include <QStringList>

class QMimeData;

namespace platform {

// The local files among data's URLs, in order, each as LocalFileOfUrl
// gives it (a name that is not UTF-8 keeps its bytes); empty for no data.
QStringList LocalFilesOf(const QMimeData* data);

}  // namespace platform
