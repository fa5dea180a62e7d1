#include "converter/source_check.h"

#include <memory>
#include <new>

#include "mediainfo/media_info.h"
#include "mediainfo/wide_path.h"
#include "stitch/calibration.h"
#include "stitch/dual_lens_map.h"
#include "stitch/result_codes.h"
#include "stitch/single_lens_map.h"
#include "stitch/spherical.h"

namespace {

// The builders' first failure code; below it results are success.
constexpr int kFirstMapFailure = 1000;

int BuildMaps(const char* path, bool photo, int cameraType, mediainfo::MediaSize size,
              stitch::LensMap* mapA, stitch::LensMap* mapB) {
  if (cameraType == stitch::kCameraSingleLens) {
    return photo ? stitch::build_single_lens_map_from_photo(path, size.width, size.height, mapA)
                 : stitch::build_single_lens_map_from_video(path, size.width, size.height, mapA);
  }
  return photo ? stitch::build_dual_lens_maps_from_photo(path, size.width, size.height, mapA, mapB)
               : stitch::build_dual_lens_maps_from_video(path, size.width, size.height, mapA, mapB);
}

}  // namespace

SourceCheck PrepareSource(const std::string& path, bool photo) {
  const int cameraType = stitch::get_camera_type(path.c_str());
  mediainfo::MediaSize size{};
  if (auto widePath = mediainfo::Utf8ToWide(path)) size = mediainfo::QueryMediaSize(*widePath, photo);
  if (cameraType != stitch::kCameraSingleLens && cameraType != stitch::kCameraDualLens)
    return SourceCheck::kNotCameraFile;
  // The maps only prove that the calibration fits this frame size.
  std::unique_ptr<stitch::LensMap> mapA(new (std::nothrow) stitch::LensMap);
  std::unique_ptr<stitch::LensMap> mapB(new (std::nothrow) stitch::LensMap);
  if (!mapA || !mapB) return SourceCheck::kNoMemory;
  const int built = BuildMaps(path.c_str(), photo, cameraType, size, mapA.get(), mapB.get());
  return built >= kFirstMapFailure ? SourceCheck::kMapCheckFailed : SourceCheck::kReady;
}

const char* SourceRefusalText(const std::string& path, bool photo) {
  if (!photo && stitch::is_spherical_video(path.c_str()) != 0) return "This file is already stitched.";
  return "This file is not captured by a qualified camera!";
}
