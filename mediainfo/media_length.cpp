#include "mediainfo/media_length.h"

#include <algorithm>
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

struct Timing {
  double fileMs = 0;  // the General stream's "Duration"
  double leadMs = 0;  // the video's wait before its first frame, never negative
};

// Newer MediaInfo versions give fractions of a millisecond ("2005.333").
double Milliseconds(const std::wstring& text) {
  const double value = std::wcstod(text.c_str(), nullptr);
  return std::isfinite(value) ? value : 0.0;
}

std::optional<Timing> QueryTiming(const std::string& path) {
  const std::optional<std::wstring> widePath = Utf8ToWide(path);
  if (!widePath) return std::nullopt;
  MediaInfoHandle handle = MediaInfoNew();
  if (handle == nullptr) return std::nullopt;
  MediaInfoOpen(handle, *widePath);
  Timing timing;
  timing.fileMs = Milliseconds(MediaInfoGet(handle, kStreamGeneral, 0, L"Duration"));
  // An MP4's empty edit; an edit list that cuts frames off gives a negative
  // delay, and those frames are not part of the length anyway.
  timing.leadMs =
      std::max(0.0, Milliseconds(MediaInfoGet(handle, kStreamVideo, 0, L"Source_Delay")));
  MediaInfoClose(handle);
  MediaInfoDelete(handle);
  return timing;
}

}  // namespace

// The trim's percentages are of the frames: a late start's wait, which the
// file's duration counts, is left out.
std::int64_t QueryMediaLengthMs(const std::string& path) {
  const std::optional<Timing> timing = QueryTiming(path);
  if (!timing) return 0;
  const double milliseconds = timing->fileMs - timing->leadMs;
  if (milliseconds <= 0 || milliseconds > kMaxLengthMs) return 0;
  return static_cast<std::int64_t>(milliseconds);
}

std::int64_t QueryVideoLeadMs(const std::string& path) {
  const std::optional<Timing> timing = QueryTiming(path);
  if (!timing || timing->leadMs >= timing->fileMs) return 0;
  return static_cast<std::int64_t>(timing->leadMs);
}

PlayerTimeline QueryPlayerTimeline(const std::string& path) {
  const std::optional<Timing> timing = QueryTiming(path);
  if (!timing || timing->fileMs <= 0 || timing->fileMs > kMaxLengthMs) return {};
  const double leadMs = timing->leadMs < timing->fileMs ? timing->leadMs : 0.0;
  return {static_cast<std::int64_t>(timing->fileMs), static_cast<std::int64_t>(leadMs)};
}

}  // namespace mediainfo
