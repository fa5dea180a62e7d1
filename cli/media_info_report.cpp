#include "cli/media_info_report.h"

#include "cli/json_text.h"
#include "mediainfo/media_info.h"
#include "mediainfo/wide_path.h"
#include "stitch/calibration.h"
#include "stitch/spherical.h"
#include "stitch/still_image_file.h"

MediaInfoReport InspectMediaFile(const std::string& path) {
  MediaInfoReport report;
  report.path = path;
  report.cameraType = stitch::get_camera_type(path.c_str());
  if (auto widePath = mediainfo::Utf8ToWide(path)) {
    mediainfo::MediaSize size = mediainfo::QueryMediaSize(*widePath, stitch::IsStillImageFile(path));
    report.width = size.width;
    report.height = size.height;
  }
  report.spherical = stitch::is_spherical_video(path.c_str()) == 1;
  return report;
}

std::string ToJsonLine(const MediaInfoReport& report) {
  return "{\"path\": " + JsonString(report.path) +
         ", \"camera_type\": " + std::to_string(report.cameraType) +
         ", \"width\": " + std::to_string(report.width) +
         ", \"height\": " + std::to_string(report.height) +
         ", \"spherical\": " + (report.spherical ? "true" : "false") + "}";
}
