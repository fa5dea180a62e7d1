#include "stitch/bounded_xml.h"

namespace stitch {

namespace {

// TinyXML parses nested elements recursively. Every element opens with '<',
// so bounding their number bounds the recursion; the metadata documents
// read here have a few dozen elements.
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
// so jumps past the terminator when the text ends inside one. Metadata
// documents are UTF-8 XML, so text that is not well-formed UTF-8 is refused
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

bool parse_bounded_xml(const char* text, TiXmlDocument& document) {
  if (text == nullptr || !has_bounded_markup(text) || !is_well_formed_utf8(text)) return false;
  document.Parse(text, nullptr, TIXML_DEFAULT_ENCODING);
  // TinyXML keeps the elements it read before an error; a broken document
  // declares nothing.
  return !document.Error();
}

const TiXmlElement* next_element_in_document(const TiXmlElement* element) {
  if (const TiXmlElement* child = element->FirstChildElement()) return child;
  for (const TiXmlNode* node = element; node != nullptr; node = node->Parent()) {
    if (node->ToElement() == nullptr) return nullptr;  // reached the document
    if (const TiXmlElement* sibling = node->NextSiblingElement()) return sibling;
  }
  return nullptr;
}

}  // namespace stitch
