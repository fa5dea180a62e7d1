#pragma once

// Whether an MP4 declares itself a stitched panorama through the version-1
// spherical-video metadata (an XML document in a uuid box).
namespace stitch {

// 1 when the file's spherical uuid box holds a document whose root has a
// "GSpherical:Spherical" child with the text "true" (any case); 0 otherwise,
// including unreadable files and files without the box.
int is_spherical_video(const char* path);

// The document check of is_spherical_video for a terminated text; 1 or 0.
int check_spherical_xml(const char* text);

}  // namespace stitch
