#pragma once
#include <cstdint>
#include <string>
#include <vector>

// A minimal, valid Exif structure for the simulated photos: IFD0 with the
// camera's make and model and an Exif IFD whose MakerNote holds the
// camera's calibration block.
namespace camera_sim {

struct ExifFields {
  std::string make;
  std::string model;
  std::string software;
  std::string date_time;  // "YYYY:MM:DD HH:MM:SS"
  int width;
  int height;
  std::vector<std::uint8_t> maker_note;
};

// The APP1 segment body: "Exif", two zero bytes, then the TIFF structure.
std::vector<std::uint8_t> exif_segment_body(const ExifFields& fields);

}  // namespace camera_sim
