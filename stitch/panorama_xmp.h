#pragma once
#include <optional>
#include <string>

// The XMP packet that marks a stitched photo as a full equirectangular
// panorama (the GPano photo-sphere properties), so that viewers open it as a
// sphere. The encoder writes it as an APP1 segment of its own.
namespace stitch {

// The packet for a width x height image that covers the whole sphere.
std::string build_panorama_xmp(int width, int height);

// The GPano ProjectionType an XMP packet declares (as an attribute or an
// element of any prefix bound to the GPano namespace), as written; nullopt
// when it declares none or is not well-formed XML.
std::optional<std::string> panorama_xmp_projection(const char* xmp);

}  // namespace stitch
