#pragma once
// The length of a media file as MediaInfo reports it (the General stream's
// "Duration"), for the trim times of a video job.
#include <cstdint>
#include <string>

namespace mediainfo {

// Milliseconds (fractions dropped); 0 when MediaInfo is missing or reports
// no length. path is UTF-8.
std::int64_t QueryMediaLengthMs(const std::string& path);

// Milliseconds a video waits before its first frame (an MP4's empty edit,
// which players show as part of their timeline); 0 when it does not or
// MediaInfo cannot tell.
std::int64_t QueryVideoLeadMs(const std::string& path);

// A video's timeline as a player shows it: the file's whole length, a late
// start's wait included, and of it that wait (QueryVideoLeadMs).
struct PlayerTimeline {
  std::int64_t lengthMs = 0;  // 0 when MediaInfo is missing or reports no length
  std::int64_t leadMs = 0;
};

// Both from one look at the file.
PlayerTimeline QueryPlayerTimeline(const std::string& path);

}  // namespace mediainfo
