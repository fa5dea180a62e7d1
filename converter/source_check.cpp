/*
 * Decides whether a chosen file can be converted and words the refusal when it cannot. The two
 * ways in differ in where the frame size comes from, MediaInfo or the JPEG header; both end in
 * PrepareSourceOfSize, which fills the record and turns it into a SourceCheck. The text functions
 * take only the path and examine the file afresh, so they need no earlier check.
 */
#include "converter/source_check.h"

#include <cstdio>
#include <memory>

#include "converter/refusal_texts.h"
#include "mediainfo/media_info.h"
#include "mediainfo/wide_path.h"
#include "platform/files.h"
#include "stitch/jpeg_codec.h"
#include "stitch/jpeg_damage.h"
#include "stitch/mp4_damage.h"
#include "stitch/spherical.h"

namespace {

// unique_ptr calls its deleter only for a non-null pointer, so fclose never receives null.
struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// Any failure gives an empty size, not an error. The decoder reads through the open file, so it is
// destroyed before the file closes on return.
mediainfo::MediaSize JpegFrameSize(const std::string& path) {
  std::unique_ptr<std::FILE, FileCloser> file(platform::OpenRegularFileForReading(path.c_str()));
  if (!file) return {};
  const stitch::JpegSource source{file.get(), nullptr, nullptr};
  stitch::JpegDecoder* decoder = nullptr;
  if (stitch::jpeg_decoder_create(&decoder, &source) != stitch::kJpegOk) return {};
  int size[2] = {0, 0};
  const int got = stitch::jpeg_decoder_get(decoder, stitch::kJpegPropImageSize, size, sizeof size);
  stitch::jpeg_decoder_destroy(decoder);
  if (got != stitch::kJpegOk) return {};
  return {size[0], size[1]};
}

SourceCheck PrepareSourceOfSize(const std::string& path, bool photo, mediainfo::MediaSize size,
                                stitch::PanoramaSourceRecord& record) {
  stitch::SourceFacts facts;
  facts.width = size.width;
  facts.height = size.height;
  // The maps only prove that the calibration fits this frame size.
  const bool allocated = stitch::read_panorama_source(path.c_str(), photo, facts, record);
  // Asked before the allocation result, so a file of no camera is reported as that even if memory
  // also ran out.
  if (!record.is_camera_file()) return SourceCheck::kNotCameraFile;
  if (!allocated) return SourceCheck::kNoMemory;
  return record.maps_ready() ? SourceCheck::kReady : SourceCheck::kMapCheckFailed;
}

}  // namespace

SourceCheck PrepareSource(const std::string& path, bool photo) {
  stitch::PanoramaSourceRecord record;
  return PrepareSource(path, photo, record);
}

SourceCheck PrepareSource(const std::string& path, bool photo,
                          stitch::PanoramaSourceRecord& record) {
  // A cut video may still carry its calibration (moov first) and would
  // fail only midway; one without its index has no calibration to find.
  if (!photo && !stitch::find_mp4_damage(path.c_str()).empty()) {
    // The caller may pass a record still filled from an earlier file.
    record = stitch::PanoramaSourceRecord{};
    return SourceCheck::kDamaged;
  }
  mediainfo::MediaSize size{};
  // A path that cannot be widened leaves the size at zero, and the check still goes on with it.
  if (auto widePath = mediainfo::Utf8ToWide(path)) size = mediainfo::QueryMediaSize(*widePath, photo);
  return PrepareSourceOfSize(path, photo, size, record);
}

SourceCheck PreparePhotoWithoutMediaInfo(const std::string& path) {
  stitch::PanoramaSourceRecord record;
  return PreparePhotoWithoutMediaInfo(path, record);
}

SourceCheck PreparePhotoWithoutMediaInfo(const std::string& path,
                                         stitch::PanoramaSourceRecord& record) {
  return PrepareSourceOfSize(path, true, JpegFrameSize(path), record);
}

CheckedCalibration CheckedCalibrationOf(const stitch::PanoramaSourceRecord& record) {
  return {record.photo_calibration_result, record.calibration};
}

// Damage is looked for first, so a cut video that also carries spherical metadata is reported as
// damaged. A photo gets the camera text whatever is wrong with it.
std::string SourceRefusalText(const std::string& path, bool photo) {
  if (!photo) {
    if (std::string damage = VideoDamageText(path); !damage.empty()) return damage;
    if (stitch::is_spherical_video(path.c_str()) != 0) return kAlreadyStitchedText;
  }
  return kNotQualifiedCameraText;
}

std::string VideoDamageText(const std::string& path) {
  const std::string damage = stitch::find_mp4_damage(path.c_str());
  return damage.empty() ? damage : kDamagedFilePrefix + damage + ".";
}

std::string SourceReadProblemText(const std::string& path) {
  const std::string problem = platform::ReadProblem(path);
  return problem.empty() ? problem : "Cannot open \"" + path + "\": " + problem + ".";
}

// SourceRefusalText does not call this, so a caller that wants a photo's damage named has to ask
// here.
std::string PhotoDamageText(const std::string& path) {
  const std::string damage = stitch::find_jpeg_damage(path.c_str());
  return damage.empty() ? damage : kDamagedFilePrefix + damage + ".";
}
