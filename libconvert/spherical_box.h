#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The version-1 spherical-video metadata of a stitched MP4: an XML document
// in a uuid box (identifier ffcc8263-f855-4a93-8814-587a02521fdd) that is
// the last child of the video track's trak box. FFmpeg's muxer does not
// write it, so it is added to the muxer's moov before moov reaches the file.
namespace convert {

// The document: spherical, stitched, equirectangular, mono.
std::string spherical_video_xml();

// Inserts the uuid box holding xml as the last child of the first video
// trak in moov (a whole moov box, header included), growing the trak and
// moov sizes. false, moov unchanged, when no video trak is found, a box
// size is inconsistent or a size would overflow its field.
bool insert_spherical_box(std::vector<std::uint8_t>& moov, const std::string& xml);

}  // namespace convert
