#include "stitch/spherical.h"

#include <strings.h>
#include <tinyxml.h>

#include "stitch/carrier.h"
#include "stitch/result_codes.h"

namespace stitch {

namespace {

// TinyXML parses nested elements recursively. Every element opens with '<',
// so bounding their number bounds the recursion; the real document has a
// dozen elements.
constexpr int kMaxMarkupOpenings = 1024;

bool has_bounded_markup(const char* text) {
  int openings = 0;
  for (const char* c = text; *c != '\0'; ++c) {
    if (*c == '<' && ++openings > kMaxMarkupOpenings) return false;
  }
  return true;
}

}  // namespace

int check_spherical_xml(const char* text) {
  if (text == nullptr || !has_bounded_markup(text)) return 0;
  TiXmlDocument document("");
  document.Parse(text, nullptr, TIXML_DEFAULT_ENCODING);
  // TinyXML keeps the elements it read before an error; a broken document
  // declares nothing.
  if (document.Error()) return 0;
  const TiXmlElement* root = document.RootElement();
  if (root == nullptr) return 0;
  const TiXmlElement* spherical = root->FirstChildElement("GSpherical:Spherical");
  if (spherical == nullptr) return 0;
  const char* value = spherical->GetText();
  return value != nullptr && strcasecmp(value, "true") == 0 ? 1 : 0;
}

int is_spherical_video(const char* path) {
  ByteBuffer payload;
  if (read_mp4_spherical_uuid(path, payload) != kReadOk || payload.length <= 0) return 0;
  // The reader leaves a zero byte after the payload, so it reads as text.
  return check_spherical_xml(reinterpret_cast<const char*>(payload.bytes.get()));
}

}  // namespace stitch
