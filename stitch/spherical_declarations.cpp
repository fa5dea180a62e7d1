/*
 * Runs the reader of each declaration kind on the same path, without first checking the file type,
 * and then tests the collected projections for equirectangular.
 */
#include "stitch/spherical_declarations.h"

#include <strings.h>

#include "stitch/jpeg_xmp.h"
#include "stitch/panorama_xmp.h"
#include "stitch/spherical.h"
#include "stitch/sv3d_box.h"

namespace stitch {

namespace {

// A missing declaration is stopped before the dereference; "" does not match, "Equirectangular"
// does.
bool names_equirectangular(const std::optional<std::string>& projection) {
  return projection && strcasecmp(projection->c_str(), "equirectangular") == 0;
}

}  // namespace

SphericalDeclarations read_spherical_declarations(const char* path) {
  SphericalDeclarations declarations;
  declarations.v1 = read_spherical_video_projection(path);
  declarations.v2 = read_mp4_sv3d_projection(path);
  // Without an XMP packet gpano keeps its initial nullopt.
  if (const std::optional<std::string> xmp = read_jpeg_xmp_packet(path))
    declarations.gpano = panorama_xmp_projection(xmp->c_str());
  return declarations;
}

bool declares_equirectangular(const SphericalDeclarations& declarations) {
  return names_equirectangular(declarations.v1) || names_equirectangular(declarations.v2) ||
         names_equirectangular(declarations.gpano);
}

}  // namespace stitch
