#pragma once
#include <string>

// The XMP packet that marks a stitched photo as a full equirectangular
// panorama (the GPano photo-sphere properties), so that viewers open it as a
// sphere. The encoder writes it as an APP1 segment of its own.
namespace stitch {

// The packet for a width x height image that covers the whole sphere.
std::string build_panorama_xmp(int width, int height);

}  // namespace stitch
