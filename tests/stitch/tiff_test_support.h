/*
 * Turns a Tiff description into Exif bytes and back, so that a test can compare directories as
 * values in either byte order. The entry helpers fill a Tiff; build lays it out in two passes,
 * offsets first and bytes second, and returns the payload with the place of each directory. Those
 * places feed entry_at and the patch functions, which change single fields of a finished payload.
 * Reader goes the other way and claims each range it uses, so that a range used twice makes it
 * refuse. Offsets count from the TIFF header, two bytes into the payload.
 */
#pragma once
// Exif payloads for the tests, built from a plain description in either byte
// order, and a strict reader that turns a payload back into that
// description: it refuses any offset out of range, any value overlapping a
// table or another value, odd offsets and unsorted tables, so that what it
// accepts is well formed.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tiff_test {

using Bytes = std::vector<std::uint8_t>;

// The values are the type codes stored in the file, so they cannot be renumbered. The enum is
// unscoped so that a code converts to the plain integer in Entry, which can also hold codes not
// listed here.
enum Type : std::uint16_t {
  kByte = 1,
  kAscii = 2,
  kShort = 3,
  kLong = 4,
  kRational = 5,
  kUndefined = 7,
};

// A type not listed counts as one byte per item, so the reader keeps such a value as raw bytes.
inline std::size_t item_size(std::uint16_t type) {
  return type == kShort ? 2 : type == kLong ? 4 : type == kRational ? 8 : 1;
}

// One entry: byte-like types keep their bytes, the numeric ones their
// numbers (a rational is two numbers), independent of the byte order.
struct Entry {
  std::uint16_t tag = 0;
  std::uint16_t type = 0;
  // Counts items, not bytes or numbers: two rationals have count 2, four numbers and 16 bytes.
  std::uint32_t count = 0;
  Bytes bytes;
  // Shorts are widened to 32 bits here; value_bytes writes only their low 16.
  std::vector<std::uint32_t> numbers;
  bool operator==(const Entry&) const = default;
};

// The terminating zero is part of the value and of its count: "abc" has count 4 and just fits into
// the entry itself.
inline Entry ascii(std::uint16_t tag, const std::string& text) {
  Bytes bytes(text.begin(), text.end());
  bytes.push_back(0);
  return {tag, kAscii, static_cast<std::uint32_t>(bytes.size()), bytes, {}};
}
inline Entry undefined(std::uint16_t tag, const Bytes& bytes) {
  return {tag, kUndefined, static_cast<std::uint32_t>(bytes.size()), bytes, {}};
}
inline Entry byte_values(std::uint16_t tag, const Bytes& bytes) {
  return {tag, kByte, static_cast<std::uint32_t>(bytes.size()), bytes, {}};
}
inline Entry shorts(std::uint16_t tag, const std::vector<std::uint32_t>& numbers) {
  return {tag, kShort, static_cast<std::uint32_t>(numbers.size()), {}, numbers};
}
inline Entry longs(std::uint16_t tag, const std::vector<std::uint32_t>& numbers) {
  return {tag, kLong, static_cast<std::uint32_t>(numbers.size()), {}, numbers};
}
// Takes numerator and denominator in turn: {72, 1, 300, 1} is two rationals.
inline Entry rationals(std::uint16_t tag, const std::vector<std::uint32_t>& pairs) {
  return {tag, kRational, static_cast<std::uint32_t>(pairs.size() / 2), {}, pairs};
}

// IFD0 and the directories it leads to; pointer entries (0x8769, 0x8825,
// 0xA005) are implied by a directory being present. ifd1 with thumbnail
// stands for a camera's thumbnail directory (the builder adds its offset and
// length entries; the reader gives them back as numbers).
struct Tiff {
  std::vector<Entry> ifd0;
  // Present but empty is not the same as absent: an empty list still gets a pointer and a table
  // with no entries.
  std::optional<std::vector<Entry>> exif;
  std::optional<std::vector<Entry>> gps;
  // Its pointer is stored in the Exif directory, so exif must be present for it to be reachable.
  std::optional<std::vector<Entry>> interop;
  // Empty means that there is no such directory; unlike those above it has no separate absent
  // state.
  std::vector<Entry> ifd1;
  // Only the builder uses this. The reader leaves it empty, so a description with a thumbnail does
  // not come back equal.
  Bytes thumbnail;
  bool operator==(const Tiff&) const = default;
};

// Appends numbers in the chosen byte order. u32 goes through u16, so both halves and the bytes
// within them are ordered: 0x11223344 becomes 11 22 33 44 or 44 33 22 11.
struct Writer {
  bool big_endian;
  Bytes out;
  void u16(std::uint32_t value) {
    if (big_endian) {
      out.push_back(static_cast<std::uint8_t>(value >> 8));
      out.push_back(static_cast<std::uint8_t>(value));
    } else {
      out.push_back(static_cast<std::uint8_t>(value));
      out.push_back(static_cast<std::uint8_t>(value >> 8));
    }
  }
  void u32(std::uint32_t value) {
    if (big_endian) {
      u16(value >> 16);
      u16(value & 0xFFFF);
    } else {
      u16(value & 0xFFFF);
      u16(value >> 16);
    }
  }
};

// An entry fills either bytes or numbers, so starting from the bytes and appending the numbers
// serves both kinds. Numbers of any type but kShort take four bytes, which makes a rational eight.
inline Bytes value_bytes(const Entry& entry, bool big_endian) {
  Writer writer{big_endian, entry.bytes};
  for (std::uint32_t number : entry.numbers) {
    if (entry.type == kShort) {
      writer.u16(number);
    } else {
      writer.u32(number);
    }
  }
  return writer.out;
}

// Where the builder put things, as offsets from the TIFF header (add 2 for
// the payload).
struct Built {
  Bytes payload;
  // The header takes up offsets 0 to 7, so 0 in any of these fields means that the directory was
  // not written.
  std::uint32_t ifd0 = 0;
  std::uint32_t exif = 0;
  std::uint32_t gps = 0;
  std::uint32_t interop = 0;
  std::uint32_t ifd1 = 0;
};

// The offset of entry index of the directory at ifd in the payload.
inline std::size_t entry_at(std::uint32_t ifd, int index) { return 2 + ifd + 2 + 12 * index; }

// Overwrites in place, so the payload keeps its size and must already hold the bytes. The position
// counts from the payload's start, as entry_at gives it: entry_at(8, 1) is 24, and that entry's
// type is at 26, its count at 28 and its value at 32.
inline void patch_u16(Bytes& payload, std::size_t at, std::uint32_t value, bool big_endian) {
  Writer writer{big_endian, {}};
  writer.u16(value);
  std::copy(writer.out.begin(), writer.out.end(),
            payload.begin() + static_cast<std::ptrdiff_t>(at));
}
inline void patch_u32(Bytes& payload, std::size_t at, std::uint32_t value, bool big_endian) {
  Writer writer{big_endian, {}};
  writer.u32(value);
  std::copy(writer.out.begin(), writer.out.end(),
            payload.begin() + static_cast<std::ptrdiff_t>(at));
}

// Each directory with its values right behind it, in the order IFD0, Exif,
// interoperability, GPS, IFD1, thumbnail; entries in the order given, the
// pointer entries appended.
inline Built build(const Tiff& tiff, bool big_endian) {
  // The offset points at the field of built to fill in, and later also tells which directory this
  // is.
  struct Directory {
    std::vector<Entry> entries;
    std::uint32_t* offset;
  };
  Built built;
  std::vector<Entry> ifd0 = tiff.ifd0;
  std::vector<Entry> exif = tiff.exif.value_or(std::vector<Entry>{});
  // The zeros hold the place until the offsets are known; a pointer takes four bytes whatever its
  // value, so the layout does not shift. For the reader to accept the result, the given tags must
  // ascend and stay below the pointer tags appended here.
  if (tiff.exif) ifd0.push_back(longs(0x8769, {0}));
  if (tiff.gps) ifd0.push_back(longs(0x8825, {0}));
  if (tiff.interop) exif.push_back(longs(0xA005, {0}));
  std::vector<Entry> ifd1 = tiff.ifd1;
  if (!ifd1.empty()) {
    ifd1.push_back(longs(0x0201, {0}));
    ifd1.push_back(longs(0x0202, {static_cast<std::uint32_t>(tiff.thumbnail.size())}));
  }
  // The order of this list is the order in the payload.
  std::vector<Directory> directories = {{ifd0, &built.ifd0}};
  if (tiff.exif) directories.push_back({exif, &built.exif});
  if (tiff.interop) directories.push_back({*tiff.interop, &built.interop});
  if (tiff.gps) directories.push_back({*tiff.gps, &built.gps});
  if (!ifd1.empty()) directories.push_back({ifd1, &built.ifd1});
  // Offsets first, then the bytes with the pointers filled in.
  std::uint32_t at = 8;
  for (Directory& directory : directories) {
    *directory.offset = at;
    // Two bytes of count, 12 for each entry, four for the link. One entry with the text "camera"
    // in IFD0 makes 8 + 18 = 26, and its 7 bytes plus one of padding make the next directory start
    // at 34.
    at += 2 + 12 * static_cast<std::uint32_t>(directory.entries.size()) + 4;
    for (const Entry& entry : directory.entries) {
      const std::size_t size = value_bytes(entry, big_endian).size();
      // This rounding must match the padding in the second pass, or each later offset would point
      // beside its target.
      if (size > 4) at += static_cast<std::uint32_t>(size + (size & 1));
    }
  }
  const std::uint32_t thumbnail_at = at;
  // Replaces placeholders by tag and passes other values through. It may run only after the first
  // pass, when the offsets in built are final.
  const auto pointer_value = [&](std::uint16_t tag, std::uint32_t value) {
    if (tag == 0x8769) return built.exif;
    if (tag == 0x8825) return built.gps;
    if (tag == 0xA005) return built.interop;
    if (tag == 0x0201) return thumbnail_at;
    return value;
  };
  // These two zero bytes come before the header and are not counted in the offsets.
  Writer writer{big_endian, {0, 0}};
  writer.out.push_back(big_endian ? 'M' : 'I');
  writer.out.push_back(big_endian ? 'M' : 'I');
  writer.u16(42);
  writer.u32(built.ifd0);
  for (Directory& directory : directories) {
    std::uint32_t data_at =
        *directory.offset + 2 + 12 * static_cast<std::uint32_t>(directory.entries.size()) + 4;
    Bytes data;
    writer.u16(static_cast<std::uint32_t>(directory.entries.size()));
    // A copy, because the pointer is filled into the entry itself.
    for (Entry entry : directory.entries) {
      if (entry.type == kLong && entry.count == 1)
        entry.numbers[0] = pointer_value(entry.tag, entry.numbers[0]);
      Bytes value = value_bytes(entry, big_endian);
      writer.u16(entry.tag);
      writer.u16(entry.type);
      writer.u32(entry.count);
      // A value of up to four bytes sits in the entry in place of an offset, at the front of the
      // field: the short 7 becomes 00 07 00 00 in big-endian order.
      if (value.size() <= 4) {
        value.resize(4, 0);
        writer.out.insert(writer.out.end(), value.begin(), value.end());
      } else {
        writer.u32(data_at + static_cast<std::uint32_t>(data.size()));
        data.insert(data.end(), value.begin(), value.end());
        if (data.size() % 2 != 0) data.push_back(0);
      }
    }
    // Only IFD0 links onward; a zero link ends the chain for the others.
    const bool links_ifd1 = directory.offset == &built.ifd0 && !ifd1.empty();
    writer.u32(links_ifd1 ? built.ifd1 : 0);
    writer.out.insert(writer.out.end(), data.begin(), data.end());
  }
  writer.out.insert(writer.out.end(), tiff.thumbnail.begin(), tiff.thumbnail.end());
  built.payload = std::move(writer.out);
  return built;
}

// The strict reader.
class Reader {
 public:
  // Keeps a reference, so the payload must outlive the reader. One object serves one read: the
  // ranges claimed stay claimed, and a second call would be refused at the header.
  explicit Reader(const Bytes& payload) : payload_(payload) {}

  std::optional<Tiff> read() {
    // Ten bytes are the two zeros and the eight-byte header, so the header can be read below
    // without further checks.
    if (payload_.size() < 10 || payload_[0] != 0 || payload_[1] != 0) return std::nullopt;
    tiff_ = payload_.data() + 2;
    size_ = payload_.size() - 2;
    if (tiff_[0] == 'M' && tiff_[1] == 'M') {
      big_endian_ = true;
    } else if (tiff_[0] != 'I' || tiff_[1] != 'I') {
      return std::nullopt;
    }
    if (u16(2) != 42 || !claim(0, 8)) return std::nullopt;
    Tiff tiff;
    std::uint32_t next = 0;
    std::vector<std::pair<std::uint16_t, std::uint32_t>> pointers;
    if (!read_ifd(u32(4), tiff.ifd0, pointers, &next)) return std::nullopt;
    std::vector<std::pair<std::uint16_t, std::uint32_t>> ifd1_pointers;
    // Passing null for next means that IFD1 may not link to a further directory, and it may not
    // hold pointers either.
    if (next != 0 && (!read_ifd(next, tiff.ifd1, ifd1_pointers, nullptr) || !ifd1_pointers.empty()))
      return std::nullopt;
    // Exif may lead only to the interoperability directory and GPS to none; an interoperability
    // pointer directly in IFD0 ends in the refusal at the bottom.
    for (const auto& [tag, offset] : pointers) {
      std::vector<Entry> entries;
      std::vector<std::pair<std::uint16_t, std::uint32_t>> inner;
      if (!read_ifd(offset, entries, inner, nullptr)) return std::nullopt;
      if (tag == 0x8769) {
        tiff.exif = entries;
        for (const auto& [inner_tag, inner_offset] : inner) {
          std::vector<Entry> interop;
          std::vector<std::pair<std::uint16_t, std::uint32_t>> none;
          if (inner_tag != 0xA005 || !read_ifd(inner_offset, interop, none, nullptr) ||
              !none.empty())
            return std::nullopt;
          tiff.interop = interop;
        }
      } else if (tag == 0x8825 && inner.empty()) {
        tiff.gps = entries;
      } else {
        return std::nullopt;
      }
    }
    return tiff;
  }

 private:
  std::uint32_t u16(std::size_t at) const {
    return big_endian_ ? (tiff_[at] << 8) | tiff_[at + 1] : tiff_[at] | (tiff_[at + 1] << 8);
  }
  std::uint32_t u32(std::size_t at) const {
    return big_endian_ ? (u16(at) << 16) | u16(at + 2) : u16(at) | (u16(at + 2) << 16);
  }
  // Marks [at, at + length) as used: false when out of range, odd or taken.
  bool claim(std::uint64_t at, std::uint64_t length) {
    // The 64-bit arguments keep the sum from wrapping, even for a 32-bit offset with the largest
    // count of rationals.
    if (at % 2 != 0 || at + length > size_) return false;
    // The ranges are half-open, so neighbours may touch: [8, 26) and [26, 34) do not overlap.
    for (const auto& [begin, end] : used_)
      if (at < end && begin < at + length) return false;
    used_.push_back({at, at + length});
    return true;
  }
  bool read_ifd(std::uint32_t offset, std::vector<Entry>& entries,
                std::vector<std::pair<std::uint16_t, std::uint32_t>>& pointers,
                std::uint32_t* next) {
    // The count has to be claimed before it can be read, and it then gives the size of the rest of
    // the table.
    if (!claim(offset, 2)) return false;
    const std::uint32_t count = u16(offset);
    if (!claim(offset + 2, 12ull * count + 4)) return false;
    std::uint32_t previous_tag = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::size_t at = offset + 2 + 12 * i;
      Entry entry;
      entry.tag = static_cast<std::uint16_t>(u16(at));
      entry.type = static_cast<std::uint16_t>(u16(at + 2));
      entry.count = u32(at + 4);
      // Equal tags are refused too, so a directory holds at most one pointer of each kind.
      if (i > 0 && entry.tag <= previous_tag) return false;
      previous_tag = entry.tag;
      const std::uint64_t length = std::uint64_t{entry.count} * item_size(entry.type);
      std::uint64_t value_at = at + 8;
      // A shorter value lies in the entry, which the table's claim already covers. A longer one is
      // claimed before the loop below reads it, which also bounds the loop by the payload's size.
      if (length > 4) {
        value_at = u32(at + 8);
        if (!claim(value_at, length)) return false;
      }
      // Pointers are kept out of entries, since Tiff expresses them by the directory being
      // present; left in, they would spoil the comparison with the description.
      if (entry.tag == 0x8769 || entry.tag == 0x8825 || entry.tag == 0xA005) {
        if (entry.type != kLong || entry.count != 1) return false;
        pointers.push_back({entry.tag, u32(at + 8)});
        continue;
      }
      for (std::uint64_t k = 0; k < entry.count; ++k) {
        const std::size_t item = static_cast<std::size_t>(value_at + k * item_size(entry.type));
        if (entry.type == kShort) {
          entry.numbers.push_back(u16(item));
        } else if (entry.type == kLong) {
          entry.numbers.push_back(u32(item));
        } else if (entry.type == kRational) {
          entry.numbers.push_back(u32(item));
          entry.numbers.push_back(u32(item + 4));
        } else {
          entry.bytes.push_back(tiff_[item]);
        }
      }
      entries.push_back(entry);
    }
    const std::uint32_t link = u32(offset + 2 + 12 * count);
    // Only the call for IFD0 asks for the link; for the other directories it must be zero.
    if (next != nullptr) {
      *next = link;
    } else if (link != 0) {
      return false;
    }
    return true;
  }

  const Bytes& payload_;
  // Set two bytes into the payload, so that offsets from the file index it directly.
  const std::uint8_t* tiff_ = nullptr;
  std::size_t size_ = 0;
  bool big_endian_ = false;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> used_;
};

inline std::optional<Tiff> read(const Bytes& payload) { return Reader(payload).read(); }

}  // namespace tiff_test
