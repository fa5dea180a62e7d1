// The source's Exif parsed into plain entries and written out again, laid
// out from scratch: nothing of the source's layout (and so none of its
// dangling or overlapping offsets) survives, only values that were read
// whole from inside the payload.
#include "stitch/exif_rewrite.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>

#include "stitch/calibration.h"
#include "stitch/jpeg_codec.h"

namespace stitch {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Bytes before the TIFF header: the end of the "Exif\0\0" identifier.
constexpr int kIdentifierTail = 2;
constexpr std::size_t kTiffHeaderSize = 8;
constexpr std::size_t kEntrySize = 12;
constexpr std::uint16_t kTiffMagic = 42;

constexpr std::uint16_t kTypeShort = 3;
constexpr std::uint16_t kTypeLong = 4;
constexpr std::uint16_t kTypeIfd = 13;

constexpr std::uint16_t kTagOrientation = 0x0112;
constexpr std::uint16_t kTagExifIfd = 0x8769;
constexpr std::uint16_t kTagGpsIfd = 0x8825;
constexpr std::uint16_t kTagInteropIfd = 0xA005;
constexpr std::uint16_t kTagPixelXDimension = 0xA002;
constexpr std::uint16_t kTagPixelYDimension = 0xA003;
constexpr std::uint16_t kOrientationUpright = 1;

// Entries that are never carried: the maker note (the calibration block),
// and offsets (with their byte counts) into data the rewrite does not copy,
// which would point at whatever lands there.
constexpr std::array<std::uint16_t, 10> kDroppedTags = {
    0x927C,          // MakerNote
    0x0111, 0x0117,  // StripOffsets, StripByteCounts
    0x0144, 0x0145,  // TileOffsets, TileByteCounts
    0x014A,          // SubIFDs
    0x0201, 0x0202,  // JPEGInterchangeFormat (thumbnail), its length
    0xC634,          // DNGPrivateData: holds maker-note offsets
    0xEA1D,          // OffsetSchema: a shift for maker-note offsets
};

// Bytes of one item of a TIFF type; 0 for types the rewrite does not know
// (their values cannot be measured, so they cannot be copied).
std::size_t type_size(std::uint16_t type) {
  switch (type) {
    case 1:
    case 2:
    case 6:
    case 7:
    case 129:
      return 1;  // BYTE ASCII SBYTE UNDEFINED UTF-8
    case 3:
    case 8:
      return 2;  // SHORT SSHORT
    case 4:
    case 9:
    case 11:
    case 13:
      return 4;  // LONG SLONG FLOAT IFD
    case 5:
    case 10:
    case 12:
      return 8;  // RATIONAL SRATIONAL DOUBLE
    default:
      return 0;
  }
}

struct Entry {
  std::uint16_t tag = 0;
  std::uint16_t type = 0;
  std::uint32_t count = 0;
  Bytes value;  // count items in the payload's byte order
};

using Ifd = std::vector<Entry>;

enum class IfdKind { kIfd0, kExif, kGps, kInterop };

// The TIFF structure's bytes and byte order; every read is checked by the
// caller against size first.
struct TiffView {
  const std::uint8_t* bytes;
  std::size_t size;
  bool big_endian;

  std::uint32_t u16(std::size_t at) const {
    return big_endian ? (bytes[at] << 8) | bytes[at + 1] : bytes[at] | (bytes[at + 1] << 8);
  }
  std::uint32_t u32(std::size_t at) const {
    return big_endian ? (u16(at) << 16) | u16(at + 2) : u16(at) | (u16(at + 2) << 16);
  }
  bool holds(std::uint64_t at, std::uint64_t length) const {
    return at <= size && length <= size - at;
  }
};

// The TIFF writer's side of the same byte order.
struct TiffWriter {
  bool big_endian;
  Bytes out;

  void u16(std::uint32_t value) {
    const auto high = static_cast<std::uint8_t>(value >> 8);
    const auto low = static_cast<std::uint8_t>(value);
    out.push_back(big_endian ? high : low);
    out.push_back(big_endian ? low : high);
  }
  void u32(std::uint32_t value) {
    u16(big_endian ? value >> 16 : value & 0xFFFF);
    u16(big_endian ? value & 0xFFFF : value >> 16);
  }
};

Bytes encode_number(bool big_endian, std::uint16_t type, std::uint32_t value) {
  TiffWriter writer{big_endian, {}};
  if (type == kTypeShort) {
    writer.u16(value);
  } else {
    writer.u32(value);
  }
  return writer.out;
}

bool holds_calibration_marker(const Bytes& bytes) {
  int remaining = 0;
  return find_calibration_marker(bytes.data(), static_cast<int>(bytes.size()), remaining);
}

bool is_dropped(std::uint16_t tag) {
  return std::find(kDroppedTags.begin(), kDroppedTags.end(), tag) != kDroppedTags.end();
}

// The tags of the IFDs a kind of IFD points at.
bool is_pointer_tag(std::uint16_t tag) {
  return tag == kTagExifIfd || tag == kTagGpsIfd || tag == kTagInteropIfd;
}

// The IFDs already read, by offset: an IFD pointed at twice (a cycle, or
// two directories sharing one table) is garbage and is read only once. The
// values read add up to no more than the structure's length, as they do
// when no two overlap: values sharing their bytes cannot make the work (nor
// the copy) grow beyond the input.
struct Parse {
  TiffView tiff;
  std::vector<std::uint32_t> visited;
  std::size_t value_budget;
};

// One entry's value read whole from inside the payload, within the budget,
// or nothing.
std::optional<Entry> read_entry(Parse& parse, std::size_t at) {
  const TiffView& tiff = parse.tiff;
  Entry entry;
  entry.tag = static_cast<std::uint16_t>(tiff.u16(at));
  entry.type = static_cast<std::uint16_t>(tiff.u16(at + 2));
  entry.count = tiff.u32(at + 4);
  const std::uint64_t length = std::uint64_t{entry.count} * type_size(entry.type);
  if (length == 0) return std::nullopt;
  std::uint64_t value_at = at + 8;
  if (length > 4) value_at = tiff.u32(at + 8);
  if (!tiff.holds(value_at, length) || length > parse.value_budget) return std::nullopt;
  parse.value_budget -= static_cast<std::size_t>(length);
  const std::uint8_t* value = tiff.bytes + value_at;
  entry.value.assign(value, value + length);
  return entry;
}

std::optional<Ifd> read_ifd(Parse& parse, std::uint32_t offset) {
  const TiffView& tiff = parse.tiff;
  if (std::find(parse.visited.begin(), parse.visited.end(), offset) != parse.visited.end() ||
      !tiff.holds(offset, 2))
    return std::nullopt;
  parse.visited.push_back(offset);
  const std::uint32_t count = tiff.u16(offset);
  if (!tiff.holds(offset + 2, std::uint64_t{count} * kEntrySize)) return std::nullopt;
  Ifd ifd;
  std::vector<bool> tag_seen(0x10000, false);
  for (std::uint32_t i = 0; i < count; ++i) {
    std::optional<Entry> entry = read_entry(parse, offset + 2 + i * kEntrySize);
    if (!entry || is_dropped(entry->tag) || tag_seen[entry->tag] ||
        holds_calibration_marker(entry->value))
      continue;
    tag_seen[entry->tag] = true;
    ifd.push_back(std::move(*entry));
  }
  return ifd;
}

// The parsed structure: IFD0 and the directories it leads to, each a plain
// list of entries (pointer entries are placeholders, filled at layout).
struct ExifTree {
  bool big_endian = false;
  Ifd ifd0;
  Ifd exif;
  Ifd gps;
  Ifd interop;
};

// The directory entry points at, when entry is a well-formed pointer and the
// directory parses.
std::optional<Ifd> read_pointed_ifd(Parse& parse, const Entry& entry) {
  if ((entry.type != kTypeLong && entry.type != kTypeIfd) || entry.count != 1) return std::nullopt;
  const TiffView value{entry.value.data(), entry.value.size(), parse.tiff.big_endian};
  return read_ifd(parse, value.u32(0));
}

// Follows the pointer entries of ifd that belong to it (those of kind) into
// their directories, and drops every other pointer entry.
void follow_pointers(Parse& parse, Ifd& ifd, IfdKind kind, ExifTree& tree);

void follow_pointer(Parse& parse, const Entry& pointer, IfdKind kind, ExifTree& tree, bool& keep) {
  keep = false;
  Ifd* target = nullptr;
  IfdKind target_kind = IfdKind::kExif;
  if (kind == IfdKind::kIfd0 && pointer.tag == kTagExifIfd) {
    target = &tree.exif;
    target_kind = IfdKind::kExif;
  } else if (kind == IfdKind::kIfd0 && pointer.tag == kTagGpsIfd) {
    target = &tree.gps;
    target_kind = IfdKind::kGps;
  } else if (kind == IfdKind::kExif && pointer.tag == kTagInteropIfd) {
    target = &tree.interop;
    target_kind = IfdKind::kInterop;
  }
  if (target == nullptr) return;
  std::optional<Ifd> pointed = read_pointed_ifd(parse, pointer);
  if (!pointed) return;
  *target = std::move(*pointed);
  follow_pointers(parse, *target, target_kind, tree);
  keep = true;
}

void follow_pointers(Parse& parse, Ifd& ifd, IfdKind kind, ExifTree& tree) {
  Ifd kept;
  for (Entry& entry : ifd) {
    bool keep = true;
    if (is_pointer_tag(entry.tag)) follow_pointer(parse, entry, kind, tree, keep);
    if (keep) kept.push_back(std::move(entry));
  }
  ifd = std::move(kept);
}

std::optional<ExifTree> parse_exif(const std::uint8_t* payload, int length) {
  if (payload == nullptr || length < kIdentifierTail + static_cast<int>(kTiffHeaderSize) ||
      payload[0] != 0 || payload[1] != 0)
    return std::nullopt;
  const std::uint8_t* bytes = payload + kIdentifierTail;
  const auto size = static_cast<std::size_t>(length - kIdentifierTail);
  bool big_endian = false;
  if (bytes[0] == 'M' && bytes[1] == 'M') {
    big_endian = true;
  } else if (bytes[0] != 'I' || bytes[1] != 'I') {
    return std::nullopt;
  }
  Parse parse{{bytes, size, big_endian}, {}, size};
  if (parse.tiff.u16(2) != kTiffMagic) return std::nullopt;
  std::optional<Ifd> ifd0 = read_ifd(parse, parse.tiff.u32(4));
  if (!ifd0) return std::nullopt;
  ExifTree tree;
  tree.big_endian = big_endian;
  tree.ifd0 = std::move(*ifd0);
  follow_pointers(parse, tree.ifd0, IfdKind::kIfd0, tree);
  return tree;
}

bool has_entry(const Ifd& ifd, std::uint16_t tag) {
  return std::any_of(ifd.begin(), ifd.end(),
                     [tag](const Entry& entry) { return entry.tag == tag; });
}

Entry* find_entry(Ifd& ifd, std::uint16_t tag) {
  const auto found =
      std::find_if(ifd.begin(), ifd.end(), [tag](const Entry& entry) { return entry.tag == tag; });
  return found == ifd.end() ? nullptr : &*found;
}

// A one-number entry, kept SHORT when the source wrote SHORT and the
// number fits.
void set_number(Ifd& ifd, std::uint16_t tag, std::uint32_t value, bool big_endian) {
  Entry* entry = find_entry(ifd, tag);
  if (entry == nullptr) {
    ifd.push_back({tag, kTypeLong, 1, {}});
    entry = &ifd.back();
  }
  if (entry->type != kTypeShort || value > 0xFFFF) entry->type = kTypeLong;
  entry->count = 1;
  entry->value = encode_number(big_endian, entry->type, value);
}

// What describes the new picture: upright, of its size.
void describe_picture(ExifTree& tree, int width, int height) {
  if (Entry* orientation = find_entry(tree.ifd0, kTagOrientation)) {
    orientation->type = kTypeShort;
    orientation->count = 1;
    orientation->value = encode_number(tree.big_endian, kTypeShort, kOrientationUpright);
  }
  if (!has_entry(tree.ifd0, kTagExifIfd)) return;
  set_number(tree.exif, kTagPixelXDimension, static_cast<std::uint32_t>(width), tree.big_endian);
  set_number(tree.exif, kTagPixelYDimension, static_cast<std::uint32_t>(height), tree.big_endian);
}

std::size_t padded(std::size_t length) { return length + (length & 1); }

std::size_t entry_data_size(const Entry& entry) {
  return entry.value.size() > 4 ? padded(entry.value.size()) : 0;
}

std::size_t ifd_size(const Ifd& ifd) {
  std::size_t size = 2 + kEntrySize * ifd.size() + 4;
  for (const Entry& entry : ifd) size += entry_data_size(entry);
  return size;
}

// A sub-directory that lost all its entries is left out with its pointer.
void drop_pointer_if_empty(Ifd& ifd, std::uint16_t tag, const Ifd& pointed) {
  if (!pointed.empty()) return;
  ifd.erase(std::remove_if(ifd.begin(), ifd.end(),
                           [tag](const Entry& entry) { return entry.tag == tag; }),
            ifd.end());
}

void drop_empty_directories(ExifTree& tree) {
  drop_pointer_if_empty(tree.exif, kTagInteropIfd, tree.interop);
  drop_pointer_if_empty(tree.ifd0, kTagGpsIfd, tree.gps);
  if (!has_entry(tree.exif, kTagInteropIfd)) tree.interop.clear();
}

// The directories the output holds: those IFD0 (and the Exif IFD) point at.
struct Present {
  bool exif;
  bool interop;
  bool gps;
};

Present present_directories(const ExifTree& tree) {
  const bool exif = has_entry(tree.ifd0, kTagExifIfd);
  return {exif, exif && has_entry(tree.exif, kTagInteropIfd), has_entry(tree.ifd0, kTagGpsIfd)};
}

std::size_t tree_size(const ExifTree& tree) {
  const Present present = present_directories(tree);
  std::size_t size = kTiffHeaderSize + ifd_size(tree.ifd0);
  if (present.exif) size += ifd_size(tree.exif);
  if (present.interop) size += ifd_size(tree.interop);
  if (present.gps) size += ifd_size(tree.gps);
  return size;
}

// Makes the tree fit the APP1 segment by leaving out the entries that take
// the most room, one at a time, never the directory pointers nor what
// describes the new picture. False when even that is not enough.
bool fit_segment(ExifTree& tree) {
  const std::size_t limit = static_cast<std::size_t>(kJpegMaxApp1Payload - kIdentifierTail);
  std::size_t size = tree_size(tree);
  if (size <= limit) return true;
  struct Candidate {
    Ifd* ifd;
    std::uint16_t tag;
    std::size_t room;
  };
  std::vector<Candidate> candidates;
  for (Ifd* ifd : {&tree.ifd0, &tree.exif, &tree.gps, &tree.interop}) {
    for (const Entry& entry : *ifd) {
      if (is_pointer_tag(entry.tag) || entry.tag == kTagOrientation ||
          entry.tag == kTagPixelXDimension || entry.tag == kTagPixelYDimension)
        continue;
      candidates.push_back({ifd, entry.tag, kEntrySize + entry_data_size(entry)});
    }
  }
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const Candidate& a, const Candidate& b) { return a.room > b.room; });
  for (const Candidate& candidate : candidates) {
    if (size <= limit) break;
    Ifd& ifd = *candidate.ifd;
    ifd.erase(std::remove_if(ifd.begin(), ifd.end(),
                             [&](const Entry& entry) { return entry.tag == candidate.tag; }),
              ifd.end());
    size -= candidate.room;
  }
  drop_empty_directories(tree);
  return tree_size(tree) <= limit;
}

// Offsets in the output's TIFF structure, known before anything is written.
struct Layout {
  std::uint32_t ifd0 = kTiffHeaderSize;
  std::uint32_t exif = 0;
  std::uint32_t interop = 0;
  std::uint32_t gps = 0;
};

Layout plan_layout(const ExifTree& tree, const Present& present) {
  Layout layout;
  std::size_t at = layout.ifd0 + ifd_size(tree.ifd0);
  if (present.exif) {
    layout.exif = static_cast<std::uint32_t>(at);
    at += ifd_size(tree.exif);
  }
  if (present.interop) {
    layout.interop = static_cast<std::uint32_t>(at);
    at += ifd_size(tree.interop);
  }
  if (present.gps) layout.gps = static_cast<std::uint32_t>(at);
  return layout;
}

// One directory at the writer's end: the entry table sorted by tag, no next
// directory, then the values longer than four bytes at even offsets.
void write_ifd(TiffWriter& writer, Ifd ifd, const Layout& layout) {
  std::stable_sort(ifd.begin(), ifd.end(),
                   [](const Entry& a, const Entry& b) { return a.tag < b.tag; });
  std::size_t data_at = writer.out.size() + 2 + kEntrySize * ifd.size() + 4;
  writer.u16(static_cast<std::uint32_t>(ifd.size()));
  for (Entry& entry : ifd) {
    if (is_pointer_tag(entry.tag)) {
      const std::uint32_t target = entry.tag == kTagExifIfd  ? layout.exif
                                   : entry.tag == kTagGpsIfd ? layout.gps
                                                             : layout.interop;
      entry.type = kTypeLong;
      entry.count = 1;
      entry.value = encode_number(writer.big_endian, kTypeLong, target);
    }
    writer.u16(entry.tag);
    writer.u16(entry.type);
    writer.u32(entry.count);
    if (entry.value.size() <= 4) {
      Bytes field = entry.value;
      field.resize(4, 0);
      writer.out.insert(writer.out.end(), field.begin(), field.end());
    } else {
      writer.u32(static_cast<std::uint32_t>(data_at));
      data_at += padded(entry.value.size());
    }
  }
  writer.u32(0);
  for (const Entry& entry : ifd) {
    if (entry.value.size() <= 4) continue;
    writer.out.insert(writer.out.end(), entry.value.begin(), entry.value.end());
    if (entry.value.size() % 2 != 0) writer.out.push_back(0);
  }
}

Bytes write_tree(const ExifTree& tree) {
  const Present present = present_directories(tree);
  const Layout layout = plan_layout(tree, present);
  TiffWriter writer{tree.big_endian, {}};
  writer.out.push_back(tree.big_endian ? 'M' : 'I');
  writer.out.push_back(tree.big_endian ? 'M' : 'I');
  writer.u16(kTiffMagic);
  writer.u32(layout.ifd0);
  write_ifd(writer, tree.ifd0, layout);
  if (present.exif) write_ifd(writer, tree.exif, layout);
  if (present.interop) write_ifd(writer, tree.interop, layout);
  if (present.gps) write_ifd(writer, tree.gps, layout);
  Bytes payload(kIdentifierTail, 0);
  payload.insert(payload.end(), writer.out.begin(), writer.out.end());
  return payload;
}

}  // namespace

std::vector<std::uint8_t> rewrite_exif_payload(const std::uint8_t* payload, int length, int width,
                                               int height) {
  if (width < 1 || height < 1) return {};
  std::optional<ExifTree> tree = parse_exif(payload, length);
  if (!tree) return {};
  drop_empty_directories(*tree);
  describe_picture(*tree, width, height);
  if (tree->ifd0.empty() || !fit_segment(*tree)) return {};
  Bytes rewritten = write_tree(*tree);
  // Values are checked one by one; two neighbours could still spell the
  // marker across their boundary.
  if (holds_calibration_marker(rewritten)) return {};
  return rewritten;
}

}  // namespace stitch
