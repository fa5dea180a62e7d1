/*
 * Builds the packet as one string in memory: fixed XML around eight attributes, with the size
 * turned into decimal text once and used for both the cropped and the full area.
 */
#include "stitch/panorama_xmp.h"

namespace stitch {

namespace {

// The value goes in unescaped, so it must hold no quote, ampersand or angle bracket; the callers
// pass fixed words and decimal numbers.
std::string property(const char* name, const std::string& value) {
  return std::string("   GPano:") + name + "=\"" + value + "\"";
}

}  // namespace

// For 5760 x 2880 both areas read 5760 by 2880 with offsets 0, so nothing counts as cropped.
std::string build_panorama_xmp(int width, int height) {
  const std::string w = std::to_string(width);
  const std::string h = std::to_string(height);
  // The begin attribute holds U+FEFF in UTF-8, as XMP packets require.
  return "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
         "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
         " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
         "  <rdf:Description rdf:about=\"\"\n"
         "   xmlns:GPano=\"http://ns.google.com/photos/1.0/panorama/\"\n" +
         property("ProjectionType", "equirectangular") + "\n" +
         property("UsePanoramaViewer", "True") + "\n" + property("CroppedAreaImageWidthPixels", w) +
         "\n" + property("CroppedAreaImageHeightPixels", h) + "\n" +
         property("FullPanoWidthPixels", w) + "\n" + property("FullPanoHeightPixels", h) + "\n" +
         property("CroppedAreaLeftPixels", "0") + "\n" + property("CroppedAreaTopPixels", "0") +
         "/>\n"
         " </rdf:RDF>\n"
         "</x:xmpmeta>\n"
         "<?xpacket end=\"w\"?>";
}

}  // namespace stitch
