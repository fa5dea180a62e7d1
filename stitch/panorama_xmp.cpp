/*
 * Writes the photo-sphere XMP packet for a panorama and finds the projection type that a given
 * packet declares. Reading walks the parsed document twice: first to gather the prefixes bound to
 * the GPano namespace, then to look for ProjectionType under one of them. Writing is plain string
 * building with the fixed prefix GPano.
 */
#include "stitch/panorama_xmp.h"

#include <set>

#include "stitch/bounded_xml.h"

namespace stitch {

namespace {

// The value goes in unescaped, which suits the fixed words and decimal numbers passed below; a
// quote or an ampersand would break the XML.
std::string property(const char* name, const std::string& value) {
  return std::string("   GPano:") + name + "=\"" + value + "\"";
}

constexpr char kPanoramaNamespace[] = "http://ns.google.com/photos/1.0/panorama/";

// The prefixes that the document binds to the GPano namespace anywhere.
std::set<std::string> panorama_prefixes(const TiXmlElement* root) {
  // Scope is ignored: a prefix bound on one element counts for every element, even outside it.
  std::set<std::string> prefixes;
  for (const TiXmlElement* e = root; e != nullptr; e = next_element_in_document(e)) {
    for (const TiXmlAttribute* a = e->FirstAttribute(); a != nullptr; a = a->Next()) {
      const std::string name = a->Name();
      // The name xmlns:GPano yields GPano; a default xmlns has no prefix and is passed over.
      if (name.rfind("xmlns:", 0) == 0 && std::string(a->Value()) == kPanoramaNamespace)
        prefixes.insert(name.substr(6));
    }
  }
  return prefixes;
}

// An element's ProjectionType under one of the prefixes, as its attribute
// (the compact RDF form) or as its child element.
const char* projection_type_of(const TiXmlElement* element, const std::set<std::string>& prefixes) {
  for (const std::string& prefix : prefixes) {
    const std::string name = prefix + ":ProjectionType";
    if (const char* value = element->Attribute(name.c_str())) return value;
    if (element->ValueStr() == name) {
      // An element without text still counts as a declaration and yields an empty string, which
      // ends the search.
      const char* text = element->GetText();
      return text != nullptr ? text : "";
    }
  }
  return nullptr;
}

}  // namespace

std::optional<std::string> panorama_xmp_projection(const char* xmp) {
  TiXmlDocument document("");
  if (!parse_bounded_xml(xmp, document) || document.RootElement() == nullptr) return std::nullopt;
  const std::set<std::string> prefixes = panorama_prefixes(document.RootElement());
  if (prefixes.empty()) return std::nullopt;
  for (const TiXmlElement* e = document.RootElement(); e != nullptr;
       e = next_element_in_document(e)) {
    // The first declaration in document order wins; it is copied because the text belongs to the
    // local document.
    if (const char* projection = projection_type_of(e, prefixes)) return std::string(projection);
  }
  return std::nullopt;
}

// The cropped area equals the full panorama at offset 0, 0: 4000 x 2000 gives both widths as 4000
// and both heights as 2000.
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
