#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// The version-2 spherical-video metadata of an MP4: an sv3d box in a video
// track's sample entry (moov/trak/mdia/minf/stbl/stsd/<entry>/sv3d), whose
// proj box names the projection by its child (equi, cbmp or mshp).
namespace stitch {

// The projection the first video track's sv3d box declares: "equirectangular",
// "cubemap", "mesh", or "" when its proj box is missing or names no known
// projection; nullopt when no video track has an sv3d box or the file cannot
// be read. Only regular files are read.
std::optional<std::string> read_mp4_sv3d_projection(const char* path);
std::optional<std::string> read_mp4_sv3d_projection_from_memory(const std::uint8_t* data,
                                                                std::size_t size);

}  // namespace stitch
