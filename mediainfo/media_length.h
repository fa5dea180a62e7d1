#pragma once
// The length of a media file as MediaInfo reports it (the General stream's
// "Duration"), for the trim times of a video job.
#include <cstdint>
#include <string>

namespace mediainfo {

// Milliseconds (fractions dropped); 0 when MediaInfo is missing or reports
// no length. path is UTF-8.
std::int64_t QueryMediaLengthMs(const std::string& path);

}  // namespace mediainfo
