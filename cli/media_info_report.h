#pragma once
// What nivaro-convert --info says of a file: one JSON object a line.
#include <string>
#include <vector>

struct MediaInfoReport {
  std::string path;
  int cameraType = 0;  // get_camera_type: 1, 2 or a result code
  int width = 0;       // MediaInfo; 0 when unknown
  int height = 0;
  bool spherical = false;  // is_spherical_video: the version-1 box alone
  // "equirectangular" when any spherical declaration names it, else empty.
  std::string projection;
  // The kinds of declaration the file carries: "v1", "v2", "gpano".
  std::vector<std::string> metadata;
};

MediaInfoReport InspectMediaFile(const std::string& path);
std::string ToJsonLine(const MediaInfoReport& report);
