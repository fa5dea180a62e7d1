#pragma once
#include <tinyxml.h>

// TinyXML over text from files: only text it can read safely is parsed.
namespace stitch {

// Parses terminated text into document; false (document unusable) for a
// null text, text with more markup than metadata documents hold, text that
// is not well-formed UTF-8, or a parse error.
bool parse_bounded_xml(const char* text, TiXmlDocument& document);

// The element after element in document order (children first), within the
// document; nullptr after the last. Iterative, so depth costs no stack.
const TiXmlElement* next_element_in_document(const TiXmlElement* element);

}  // namespace stitch
