#pragma once
// Damaged MP4s named for the user: a video cut short, or one whose index
// (the moov box) is missing or broken, is refused with the reason rather
// than as a file that no qualified camera recorded.
#include <cstddef>
#include <cstdint>
#include <string>

namespace stitch {

// "it ends at byte 1048576 of 2097152", "it has no index (moov box)",
// "its index (moov box) is damaged" or "its boxes are damaged at byte 40";
// empty when the file's boxes are whole,
// or when it is no MP4 at all (other checks say why).
std::string find_mp4_damage(const char* path);
std::string find_mp4_damage_in_memory(const std::uint8_t* data, std::size_t size);

}  // namespace stitch
