/*
 * Forwards free functions to one shared MediaInfoLibrary, so callers need not carry a binding
 * around. Handles obtained here belong to that binding and should go back through the same
 * functions.
 */
#include "mediainfo/media_info.h"

namespace mediainfo {

MediaInfoLibrary& ProcessMediaInfo() {
  // A local static is initialised once even if several threads arrive together; the constructor
  // only stores the name, so nothing is loaded yet.
  static MediaInfoLibrary* const library = new MediaInfoLibrary(kMediaInfoLibraryName);
  return *library;
}

int LoadMediaInfo() { return ProcessMediaInfo().LoadMediaInfo(); }

MediaInfoHandle MediaInfoNew() { return ProcessMediaInfo().New(); }

std::size_t MediaInfoOpen(MediaInfoHandle handle, const std::wstring& path) {
  return ProcessMediaInfo().Open(handle, path);
}

std::wstring MediaInfoGet(MediaInfoHandle handle, int streamKind, std::size_t streamNumber,
                          const std::wstring& parameter, int infoKind, int searchKind) {
  return ProcessMediaInfo().Get(handle, streamKind, streamNumber, parameter, infoKind,
                                searchKind);
}

void MediaInfoClose(MediaInfoHandle handle) { ProcessMediaInfo().Close(handle); }

void MediaInfoDelete(MediaInfoHandle handle) { ProcessMediaInfo().Delete(handle); }

MediaSize QueryMediaSize(const std::wstring& path, bool still) {
  // The extra first argument selects the overload that takes a binding, so this does not call
  // itself.
  return QueryMediaSize(ProcessMediaInfo(), path, still);
}

MediaFormat QueryMediaFormat(const std::wstring& path, bool still) {
  return QueryMediaFormat(ProcessMediaInfo(), path, still);
}

}  // namespace mediainfo
