#pragma once
#include <optional>
#include <string>

// Whether an MP4 declares itself a stitched panorama through the version-1
// spherical-video metadata (an XML document in a uuid box).
namespace stitch {

// 1 when the file's spherical uuid box holds a document whose root has a
// "GSpherical:Spherical" child with the text "true" (any case); 0 otherwise,
// including unreadable files and files without the box.
int is_spherical_video(const char* path);

// The document check of is_spherical_video for a terminated text; 1 or 0.
int check_spherical_xml(const char* text);

// The version-1 document's ProjectionType text ("" when it has none), for a
// document that check_spherical_xml accepts; nullopt otherwise.
std::optional<std::string> spherical_xml_projection(const char* text);
// spherical_xml_projection of the file's spherical uuid box; nullopt when
// is_spherical_video would say 0.
std::optional<std::string> read_spherical_video_projection(const char* path);

}  // namespace stitch
