#pragma once
#include <optional>
#include <string>

// Every way a file may declare itself a panorama, read at once: the
// version-1 uuid document and the version-2 sv3d box of an MP4, and the
// photo-sphere (GPano) XMP of a JPEG. Each holds the projection it names
// ("" when it names none); nullopt when the file has no such declaration.
namespace stitch {

struct SphericalDeclarations {
  std::optional<std::string> v1;     // a document that says Spherical true
  std::optional<std::string> v2;     // equirectangular, cubemap or mesh
  std::optional<std::string> gpano;  // the ProjectionType property
};

SphericalDeclarations read_spherical_declarations(const char* path);

// Whether any declaration names the equirectangular projection (any case).
bool declares_equirectangular(const SphericalDeclarations& declarations);

}  // namespace stitch
