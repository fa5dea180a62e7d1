#include "mediainfo/media_size.h"

#include <algorithm>
#include <climits>
#include <cwchar>

namespace mediainfo {
namespace {

// Closes and deletes the handle however the query leaves.
class ScopedHandle {
 public:
  ScopedHandle(MediaInfoLibrary& library, MediaInfoHandle handle)
      : library_(library), handle_(handle) {}
  ~ScopedHandle() {
    library_.Close(handle_);
    library_.Delete(handle_);
  }
  ScopedHandle(const ScopedHandle&) = delete;
  ScopedHandle& operator=(const ScopedHandle&) = delete;
  MediaInfoHandle get() const { return handle_; }

 private:
  MediaInfoLibrary& library_;
  MediaInfoHandle handle_;
};

// A negative dimension is no size at all.
int DimensionFromText(const std::wstring& text) { return std::max(0, WideTextToInt(text)); }

}  // namespace

int WideTextToInt(const std::wstring& text) {
  // wcstol reports overflow as LONG_MAX / LONG_MIN, never as undefined
  // behaviour; narrowing to int then saturates the same way.
  const long value = std::wcstol(text.c_str(), nullptr, 10);
  return static_cast<int>(std::clamp<long>(value, INT_MIN, INT_MAX));
}

MediaSize QueryMediaSize(MediaInfoLibrary& library, const std::wstring& path, bool still) {
  return QueryMediaFormat(library, path, still).size;
}

MediaFormat QueryMediaFormat(MediaInfoLibrary& library, const std::wstring& path, bool still) {
  const ScopedHandle handle(library, library.New());
  if (!handle.get()) return {};
  library.Open(handle.get(), path);
  const int streamKind = still ? kStreamImage : kStreamVideo;
  MediaFormat format;
  format.size.width = DimensionFromText(library.Get(handle.get(), streamKind, 0, L"Width"));
  format.size.height = DimensionFromText(library.Get(handle.get(), streamKind, 0, L"Height"));
  if (!still)
    format.matrixCoefficients = library.Get(handle.get(), streamKind, 0, L"matrix_coefficients");
  return format;
}

}  // namespace mediainfo
