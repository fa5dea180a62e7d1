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

// Length of the UTF-8 sequence that starts with lead, or 0 when lead cannot
// start one (RFC 3629: no overlong two-byte leads, nothing above U+10FFFF).
int utf8_sequence_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// TinyXML, reading UTF-8, steps over a whole multi-byte sequence at once and
// so jumps past the terminator when the text ends inside one. The spherical
// document is UTF-8 XML, so text that is not well-formed UTF-8 is refused
// before TinyXML sees it.
bool is_well_formed_utf8(const char* text) {
  const auto* byte = reinterpret_cast<const unsigned char*>(text);
  while (*byte != 0) {
    const int length = utf8_sequence_length(*byte);
    if (length == 0) return false;
    for (int i = 1; i < length; ++i) {
      if ((byte[i] & 0xC0) != 0x80) return false;  // also stops at the terminator
    }
    byte += length;
  }
  return true;
}

}  // namespace

int check_spherical_xml(const char* text) {
  if (text == nullptr || !has_bounded_markup(text) || !is_well_formed_utf8(text)) return 0;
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
