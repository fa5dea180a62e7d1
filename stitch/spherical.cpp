/*
 * Reads the spherical XML of an MP4 to tell whether it declares a panorama and which projection it
 * names. The two file functions fetch the payload into a local buffer and pass its text to the
 * matching text function. Both text functions parse first and then apply one shared Spherical
 * test, so they accept the same documents.
 */
#include "stitch/spherical.h"

#include <strings.h>

#include "stitch/bounded_xml.h"
#include "stitch/carrier.h"
#include "stitch/result_codes.h"

namespace stitch {

namespace {

// The root's first child element of the given name, or nullptr.
const TiXmlElement* root_child(const TiXmlDocument& document, const char* name) {
  const TiXmlElement* root = document.RootElement();
  return root == nullptr ? nullptr : root->FirstChildElement(name);
}

// Only the first such child counts: "TRUE" passes, "1" does not, and an element without text fails
// on the null check.
bool declares_spherical(const TiXmlDocument& document) {
  const TiXmlElement* spherical = root_child(document, "GSpherical:Spherical");
  if (spherical == nullptr) return false;
  const char* value = spherical->GetText();
  return value != nullptr && strcasecmp(value, "true") == 0;
}

}  // namespace

int check_spherical_xml(const char* text) {
  TiXmlDocument document("");
  return parse_bounded_xml(text, document) && declares_spherical(document) ? 1 : 0;
}

std::optional<std::string> spherical_xml_projection(const char* text) {
  TiXmlDocument document("");
  if (!parse_bounded_xml(text, document) || !declares_spherical(document)) return std::nullopt;
  const TiXmlElement* projection = root_child(document, "GSpherical:ProjectionType");
  const char* value = projection == nullptr ? nullptr : projection->GetText();
  // The null check matters because a std::string cannot be built from a null pointer.
  return std::string(value == nullptr ? "" : value);
}

int is_spherical_video(const char* path) {
  ByteBuffer payload;
  if (read_mp4_spherical_uuid(path, payload) != kReadOk || payload.length <= 0) return 0;
  // The reader leaves a zero byte after the payload, so it reads as text.
  return check_spherical_xml(reinterpret_cast<const char*>(payload.bytes.get()));
}

std::optional<std::string> read_spherical_video_projection(const char* path) {
  ByteBuffer payload;
  if (read_mp4_spherical_uuid(path, payload) != kReadOk || payload.length <= 0) return std::nullopt;
  // Needs the same zero byte after the payload as is_spherical_video.
  return spherical_xml_projection(reinterpret_cast<const char*>(payload.bytes.get()));
}

}  // namespace stitch
