#include "mediainfo/media_length.h"

#include <cmath>
#include <cwchar>
#include <optional>

#include "mediainfo/media_info.h"
#include "mediainfo/wide_path.h"

namespace mediainfo {
namespace {

constexpr int kStreamGeneral = 0;
// A day of video is beyond any camera; longer claims are treated as unknown.
constexpr double kMaxLengthMs = 24.0 * 3600 * 1000;

}  // namespace

std::int64_t QueryMediaLengthMs(const std::string& path) {
  const std::optional<std::wstring> widePath = Utf8ToWide(path);
  if (!widePath) return 0;
  MediaInfoHandle handle = MediaInfoNew();
  if (handle == nullptr) return 0;
  MediaInfoOpen(handle, *widePath);
  const std::wstring text = MediaInfoGet(handle, kStreamGeneral, 0, L"Duration");
  MediaInfoClose(handle);
  MediaInfoDelete(handle);
  // Newer MediaInfo versions give fractions of a millisecond ("2005.333").
  const double milliseconds = std::wcstod(text.c_str(), nullptr);
  if (!std::isfinite(milliseconds) || milliseconds <= 0 || milliseconds > kMaxLengthMs) return 0;
  return static_cast<std::int64_t>(milliseconds);
}

}  // namespace mediainfo
