/*
 * Splices a uuid box with spherical metadata into an MP4 moov box held in memory. box_at checks
 * one box header against the bytes around it, and find_child and find_video_trak walk sibling
 * boxes with it down to the video track. insert_spherical_box then enlarges the two enclosing
 * boxes, moov and trak, in a copy, puts the new box at the end of trak and swaps the copy in.
 * Boxes are held as offsets, not pointers, so those found in the original also fit the copy until
 * the insertion.
 */
#include "libconvert/spherical_box.h"

#include <cstring>
#include <optional>

namespace convert {
namespace {

constexpr std::uint8_t kSphericalUuid[16] = {0xff, 0xcc, 0x82, 0x63, 0xf8, 0x55, 0x4a, 0x93,
                                             0x88, 0x14, 0x58, 0x7a, 0x02, 0x52, 0x1f, 0xdd};
constexpr std::size_t kHandlerTypeOffset = 8;  // after version, flags and pre_defined

std::uint64_t read_be(const std::uint8_t* bytes, int count) {
  std::uint64_t value = 0;
  for (int i = 0; i < count; ++i) value = (value << 8) | bytes[i];
  return value;
}

void write_be(std::uint8_t* bytes, int count, std::uint64_t value) {
  for (int i = count - 1; i >= 0; --i, value >>= 8) bytes[i] = static_cast<std::uint8_t>(value);
}

struct Box {
  std::size_t offset;   // of the header
  std::size_t header;   // 8, or 16 with a 64-bit size
  std::uint64_t size;   // whole box
  char type[4];
  bool is(const char* name) const { return std::memcmp(type, name, 4) == 0; }
  std::size_t payload() const { return offset + header; }
  std::size_t end() const { return offset + static_cast<std::size_t>(size); }
};

// The box at offset within [offset, end) of bytes; nothing when its size
// does not fit.
std::optional<Box> box_at(const std::vector<std::uint8_t>& bytes, std::size_t offset,
                          std::size_t end) {
  if (end - offset < 8) return std::nullopt;
  Box box{offset, 8, read_be(&bytes[offset], 4), {}};
  std::memcpy(box.type, &bytes[offset + 4], 4);
  // A size of 1 says the real size is in the 8 bytes after the type, which makes the header 16
  // bytes long; 0 says the box runs to the end of what encloses it.
  if (box.size == 1) {
    if (end - offset < 16) return std::nullopt;
    box.header = 16;
    box.size = read_be(&bytes[offset + 8], 8);
  } else if (box.size == 0) {
    box.size = end - offset;
  }
  // The lower bound puts end() past offset, so the walks over siblings always move on; the upper
  // bound keeps a child inside its parent.
  if (box.size < box.header || box.size > end - offset) return std::nullopt;
  return box;
}

// The first child of parent with type, or nothing.
std::optional<Box> find_child(const std::vector<std::uint8_t>& bytes, const Box& parent,
                              const char* type) {
  for (std::size_t at = parent.payload(); at < parent.end();) {
    const std::optional<Box> child = box_at(bytes, at, parent.end());
    if (!child) return std::nullopt;
    if (child->is(type)) return child;
    at = child->end();
  }
  return std::nullopt;
}

bool is_video_trak(const std::vector<std::uint8_t>& bytes, const Box& trak) {
  const std::optional<Box> mdia = find_child(bytes, trak, "mdia");
  if (!mdia) return false;
  const std::optional<Box> hdlr = find_child(bytes, *mdia, "hdlr");
  // The handler type's 4 bytes start 8 into the payload, so at least 12 must be there before they
  // are compared.
  if (!hdlr || hdlr->end() - hdlr->payload() < kHandlerTypeOffset + 4) return false;
  return std::memcmp(&bytes[hdlr->payload() + kHandlerTypeOffset], "vide", 4) == 0;
}

// Goes past tracks of other kinds, so an audio trak placed first does not end the search; a
// malformed child does.
std::optional<Box> find_video_trak(const std::vector<std::uint8_t>& moov_bytes, const Box& moov) {
  for (std::size_t at = moov.payload(); at < moov.end();) {
    const std::optional<Box> child = box_at(moov_bytes, at, moov.end());
    if (!child) return std::nullopt;
    if (child->is("trak") && is_video_trak(moov_bytes, *child)) return child;
    at = child->end();
  }
  return std::nullopt;
}

// Adds grow bytes to the size field of box; false when it would overflow.
bool grow_box(std::vector<std::uint8_t>& bytes, const Box& box, std::uint64_t grow) {
  const std::uint64_t size = box.size + grow;
  if (box.header == 16) {
    write_be(&bytes[box.offset + 8], 8, size);
    return true;
  }
  // A 32-bit size is not widened to the 64-bit form, which would take 8 more header bytes and
  // shift all that follows.
  if (size > 0xFFFFFFFFu) return false;
  write_be(&bytes[box.offset], 4, size);
  return true;
}

std::vector<std::uint8_t> uuid_box(const std::string& xml) {
  std::vector<std::uint8_t> box(8 + sizeof kSphericalUuid);
  // The size counts its own header: 8 bytes, 16 of identifier and then the text, so 100 bytes of
  // XML give 124.
  write_be(box.data(), 4, box.size() + xml.size());
  std::memcpy(&box[4], "uuid", 4);
  std::memcpy(&box[8], kSphericalUuid, sizeof kSphericalUuid);
  box.insert(box.end(), xml.begin(), xml.end());
  return box;
}

}  // namespace

std::string spherical_video_xml() {
  return "<?xml version=\"1.0\"?>"
         "<rdf:SphericalVideo\n"
         "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"\n"
         "xmlns:GSpherical=\"http://ns.google.com/videos/1.0/spherical/\">"
         "<GSpherical:Spherical>true</GSpherical:Spherical>"
         "<GSpherical:Stitched>true</GSpherical:Stitched>"
         "<GSpherical:StitchingSoftware>Nivaro Converter and Player</GSpherical:StitchingSoftware>"
         "<GSpherical:ProjectionType>equirectangular</GSpherical:ProjectionType>"
         "<GSpherical:StereoMode>mono</GSpherical:StereoMode>"
         "</rdf:SphericalVideo>";
}

bool insert_spherical_box(std::vector<std::uint8_t>& moov_bytes, const std::string& xml) {
  const std::optional<Box> moov = box_at(moov_bytes, 0, moov_bytes.size());
  if (!moov || !moov->is("moov") || moov->end() != moov_bytes.size()) return false;
  const std::optional<Box> trak = find_video_trak(moov_bytes, *moov);
  if (!trak) return false;
  const std::vector<std::uint8_t> box = uuid_box(xml);
  std::vector<std::uint8_t> grown = moov_bytes;
  // Both headers lie before the insertion point, so they are patched at the offsets found in
  // moov_bytes; on failure grown is dropped and moov_bytes stays as it was.
  if (!grow_box(grown, *moov, box.size()) || !grow_box(grown, *trak, box.size())) return false;
  grown.insert(grown.begin() + static_cast<std::ptrdiff_t>(trak->end()), box.begin(), box.end());
  moov_bytes.swap(grown);
  return true;
}

}  // namespace convert
