#pragma once
// Frame size of a media file as MediaInfo reports it.
#include <string>

#include "mediainfo/media_info_library.h"

namespace mediainfo {

// 0 for a dimension MediaInfo does not report.
struct MediaSize {
  int width = 0;
  int height = 0;
  friend bool operator==(const MediaSize&, const MediaSize&) = default;
};

// Converts MediaInfo's decimal text the way the standard wide-string
// conversion does: leading white space, an optional sign, then the leading
// digits; 0 for empty or non-numeric text. Values beyond int saturate at
// INT_MAX / INT_MIN instead of overflowing.
int WideTextToInt(const std::wstring& text);

// Opens path in a new handle of library and reads "Width" and "Height" of
// stream 0 of the image stream kind for a still, of the video stream kind
// otherwise. A size the library cannot give (no library, unreadable file,
// missing or negative value) reads as 0.
MediaSize QueryMediaSize(MediaInfoLibrary& library, const std::wstring& path, bool still);

// The size, and for a video the matrix its Y'CbCr samples declare
// ("matrix_coefficients": "BT.709", "BT.601", ...; empty when undeclared),
// read in one opening of the file.
struct MediaFormat {
  MediaSize size;
  std::wstring matrixCoefficients;
};
MediaFormat QueryMediaFormat(MediaInfoLibrary& library, const std::wstring& path, bool still);

}  // namespace mediainfo
