#pragma once
// The process-wide MediaInfo binding over "libmediainfo.so.0", loaded on
// first use and kept loaded for the life of the process.
#include <cstddef>
#include <string>

#include "mediainfo/media_info_library.h"
#include "mediainfo/media_size.h"

namespace mediainfo {

inline constexpr const char* kMediaInfoLibraryName = "libmediainfo.so.0";

// The one binding the application uses; never destroyed, so the library
// outlives every static object that might still query it at exit.
MediaInfoLibrary& ProcessMediaInfo();

// Wrappers over ProcessMediaInfo(), see MediaInfoLibrary.
int LoadMediaInfo();
MediaInfoHandle MediaInfoNew();
std::size_t MediaInfoOpen(MediaInfoHandle handle, const std::wstring& path);
std::wstring MediaInfoGet(MediaInfoHandle handle, int streamKind, std::size_t streamNumber,
                          const std::wstring& parameter, int infoKind = kInfoText,
                          int searchKind = kSearchByName);
void MediaInfoClose(MediaInfoHandle handle);
void MediaInfoDelete(MediaInfoHandle handle);

// Width and height of path's first image (still) or video stream; 0x0 when
// unknown. The query each caller that needs a frame size makes.
MediaSize QueryMediaSize(const std::wstring& path, bool still);
MediaFormat QueryMediaFormat(const std::wstring& path, bool still);

}  // namespace mediainfo
