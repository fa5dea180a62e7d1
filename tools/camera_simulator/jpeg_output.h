#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Baseline JPEG photos with the camera's APP1 "Exif" segment.
namespace camera_sim {

// Where the Exif segment goes. Cameras put it first; the other places exist
// to test readers that only look at the first segments.
enum class ExifPlacement {
  kFirst,      // right after SOI
  kAfterJfif,  // after a JFIF APP0 segment
  kAfterDqt,   // after the quantisation tables (readers must not find it)
  kNone,       // no Exif segment at all
};

// Encodes rgb (width x height) with libjpeg at quality (4:2:0 chroma) and
// places the APP1 segment body; false with error set on failure.
bool encode_camera_jpeg(const std::vector<std::uint8_t>& rgb, int width, int height, int quality,
                        const std::vector<std::uint8_t>& app1_body, ExifPlacement placement,
                        std::vector<std::uint8_t>& jpeg, std::string& error);

// Writes bytes to path through a temporary file and a rename, so a failure
// never leaves half a file behind.
bool write_file_atomically(const std::string& path, const std::vector<std::uint8_t>& bytes,
                           std::string& error);

}  // namespace camera_sim
