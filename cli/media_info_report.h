#pragma once
// What nivaro-convert --info says of a file: one JSON object a line.
#include <string>

struct MediaInfoReport {
  std::string path;
  int cameraType = 0;  // get_camera_type: 1, 2 or a result code
  int width = 0;       // MediaInfo; 0 when unknown
  int height = 0;
  bool spherical = false;
};

MediaInfoReport InspectMediaFile(const std::string& path);
std::string ToJsonLine(const MediaInfoReport& report);
