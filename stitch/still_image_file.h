#pragma once
// Photo or video: the one test the player, the converter window and the
// command line share. Free of Qt.
#include <string>

namespace stitch {

// A file is a still image when its first bytes are a JPEG's (FF D8 FF) or a
// BMP's ("BM" followed by a file header and a picture header that agree),
// whatever its name: phones, card readers and file managers rename photos to
// .jpeg, .JPG or worse. A file that cannot be read (missing, no permission,
// not a regular file) is judged by its name instead, ".jpg" or ".bmp" in any
// case, so that the open which follows reports the system's reason.
bool IsStillImageFile(const std::string& path);

}  // namespace stitch
