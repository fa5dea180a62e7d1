#include "converter/source_check.h"

#include <memory>
#include <new>

#include "mediainfo/media_info.h"
#include "mediainfo/wide_path.h"
#include "platform/files.h"
#include "stitch/calibration.h"
#include "stitch/lens_maps.h"
#include "stitch/result_codes.h"
#include "stitch/spherical.h"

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
  const int built = stitch::build_lens_maps(path.c_str(), photo, cameraType, size.width,
                                            size.height, mapA.get(), mapB.get());
  return stitch::lens_maps_built(built) ? SourceCheck::kReady : SourceCheck::kMapCheckFailed;
}

const char* SourceRefusalText(const std::string& path, bool photo) {
  if (!photo && stitch::is_spherical_video(path.c_str()) != 0) return "This file is already stitched.";
  return "This file is not captured by a qualified camera!";
}

std::string SourceReadProblemText(const std::string& path) {
  const std::string problem = platform::ReadProblem(path);
  return problem.empty() ? problem : "Cannot open \"" + path + "\": " + problem + ".";
}
