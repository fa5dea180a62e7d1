/*
 * Gathers what several probes say about one media file and writes it as a single JSON object.
 * InspectMediaFile fills a MediaInfoReport from the path, with AddDeclarations supplying the
 * projection and metadata, and ToJsonLine formats the finished report without touching the file.
 */
#include "cli/media_info_report.h"

#include "cli/json_text.h"
#include "mediainfo/media_info.h"
#include "mediainfo/wide_path.h"
#include "stitch/calibration.h"
#include "stitch/spherical.h"
#include "stitch/spherical_declarations.h"
#include "stitch/still_image_file.h"

namespace {

void AddDeclarations(const std::string& path, MediaInfoReport& report) {
  const stitch::SphericalDeclarations declarations =
      stitch::read_spherical_declarations(path.c_str());
  if (stitch::declares_equirectangular(declarations)) report.projection = "equirectangular";
  if (declarations.v1) report.metadata.push_back("v1");
  if (declarations.v2) report.metadata.push_back("v2");
  if (declarations.gpano) report.metadata.push_back("gpano");
}

}  // namespace

MediaInfoReport InspectMediaFile(const std::string& path) {
  MediaInfoReport report;
  report.path = path;
  report.cameraType = stitch::get_camera_type(path.c_str());
  // A path that cannot be converted leaves width and height at 0, the report's value for unknown;
  // the other probes take the original path and still run.
  if (auto widePath = mediainfo::Utf8ToWide(path)) {
    mediainfo::MediaSize size = mediainfo::QueryMediaSize(*widePath, stitch::IsStillImageFile(path));
    report.width = size.width;
    report.height = size.height;
  }
  // Compared with 1 exactly, so any other result reads as false.
  report.spherical = stitch::is_spherical_video(path.c_str()) == 1;
  AddDeclarations(path, report);
  return report;
}

// The projection goes out as a bare null when empty and as a quoted string otherwise. With no
// declarations the line ends in "projection": null, "metadata": [].
std::string ToJsonLine(const MediaInfoReport& report) {
  return "{\"path\": " + JsonString(report.path) +
         ", \"camera_type\": " + std::to_string(report.cameraType) +
         ", \"width\": " + std::to_string(report.width) +
         ", \"height\": " + std::to_string(report.height) +
         ", \"spherical\": " + (report.spherical ? "true" : "false") + ", \"projection\": " +
         (report.projection.empty() ? "null" : JsonString(report.projection)) +
         ", \"metadata\": " + JsonStringArray(report.metadata) + "}";
}
