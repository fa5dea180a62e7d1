#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// The XMP packet of a JPEG: the first APP1 segment whose data starts with
// the XMP namespace "http://ns.adobe.com/xap/1.0/" and its terminating zero.
namespace stitch {

// The packet text of the first such segment before the image data; nullopt
// for a file that is no JPEG, has no such segment or cannot be read. Only
// regular files are read.
std::optional<std::string> read_jpeg_xmp_packet(const char* path);
std::optional<std::string> read_jpeg_xmp_packet_from_memory(const std::uint8_t* data,
                                                            std::size_t size);

}  // namespace stitch
