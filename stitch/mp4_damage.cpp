#include "stitch/mp4_damage.h"

#include <initializer_list>
#include <optional>

#include "stitch/byte_source.h"
#include "stitch/mp4_box.h"

// The top-level boxes must lie whole inside the file and one of them must
// be a moov box whose tracks hold the tables a demuxer needs (sample
// descriptions, times, sizes, chunk offsets). That is what a file cut
// short or an interrupted recording lacks.
namespace stitch {

namespace {

// moov/trak/mdia/minf/stbl is as deep as the required boxes go.
constexpr int kMaxContainerDepth = 8;

// The boxes a file written by a camera or a muxer starts with; a file that
// starts otherwise is no MP4 and not this check's business.
constexpr std::uint32_t kFirstBoxTypes[] = {box_type("ftyp"), box_type("moov"), box_type("mdat"),
                                            box_type("wide"), box_type("free"), box_type("skip")};

struct Box {
  std::uint64_t start;
  std::uint64_t size;
  std::uint32_t type;
};

// A box's children: what a container must hold (one of each group).
struct Requirement {
  std::uint32_t container;
  std::initializer_list<std::initializer_list<std::uint32_t>> children;
};

const Requirement kRequirements[] = {
    {box_type("moov"), {{box_type("mvhd")}, {box_type("trak")}}},
    {box_type("trak"), {{box_type("tkhd")}, {box_type("mdia")}}},
    {box_type("mdia"), {{box_type("mdhd")}, {box_type("hdlr")}, {box_type("minf")}}},
    {box_type("minf"), {{box_type("stbl")}}},
    {box_type("stbl"),
     {{box_type("stsd")},
      {box_type("stts")},
      {box_type("stsc")},
      {box_type("stsz"), box_type("stz2")},
      {box_type("stco"), box_type("co64")}}},
};

const Requirement* requirement_of(std::uint32_t type) {
  for (const Requirement& requirement : kRequirements)
    if (requirement.container == type) return &requirement;
  return nullptr;
}

bool printable_type(std::uint32_t type) {
  for (int shift = 0; shift < 32; shift += 8) {
    const std::uint32_t c = (type >> shift) & 0xff;
    if (c < 0x20 || c > 0x7e) return false;
  }
  return true;
}

std::string cut_short(std::uint64_t have, std::uint64_t declared) {
  return "it ends at byte " + std::to_string(have) + " of " + std::to_string(declared);
}

const char kNoIndex[] = "it has no index (moov box)";
const char kIndexDamaged[] = "its index (moov box) is damaged";

class Mp4Damage {
 public:
  explicit Mp4Damage(const ByteSource& source) : source_(source) {}

  std::string find() const;

 private:
  // The box at offset, or nothing when its header cannot be read or its
  // size is smaller than its header.
  std::optional<Box> box_at(std::uint64_t offset, std::uint64_t end) const;
  bool index_whole(const Box& container, int depth) const;

  const ByteSource& source_;
};

std::optional<Box> Mp4Damage::box_at(std::uint64_t offset, std::uint64_t end) const {
  std::uint32_t size = 0;
  std::uint32_t type = 0;
  if (!source_.read_be32(offset, size) || !source_.read_be32(offset + 4, type)) return std::nullopt;
  std::uint64_t box_size = size;
  if (size == 1) {
    if (!source_.read_be64(offset + kBoxHeader, box_size) || box_size < kLargeBoxHeader)
      return std::nullopt;
  } else if (size == 0) {
    box_size = end - offset;  // to the end of what holds it
  } else if (size < kBoxHeader) {
    return std::nullopt;
  }
  return Box{offset, box_size, type};
}

bool Mp4Damage::index_whole(const Box& container, int depth) const {
  const std::uint64_t end = container.start + container.size;
  const Requirement* requirement = requirement_of(container.type);
  std::size_t found_groups = 0;  // one bit per requirement group
  std::uint64_t offset = container.start + kBoxHeader;
  while (end - offset >= kBoxHeader) {
    const std::optional<Box> child = box_at(offset, end);
    if (!child || child->size > end - offset) return false;
    if (requirement_of(child->type) != nullptr &&
        (depth >= kMaxContainerDepth || !index_whole(*child, depth + 1)))
      return false;
    if (requirement != nullptr) {
      std::size_t group = 0;
      for (const auto& alternatives : requirement->children) {
        for (std::uint32_t type : alternatives)
          if (child->type == type) found_groups |= std::size_t{1} << group;
        ++group;
      }
    }
    offset += child->size;
  }
  return requirement == nullptr ||
         found_groups == (std::size_t{1} << requirement->children.size()) - 1;
}

std::string Mp4Damage::find() const {
  const std::uint64_t file_size = source_.size();
  const std::optional<Box> first = box_at(0, file_size);
  bool known_first = false;
  for (std::uint32_t type : kFirstBoxTypes) known_first = known_first || (first && first->type == type);
  if (!known_first) return {};
  bool has_index = false;
  std::uint64_t offset = 0;
  while (offset < file_size) {
    if (file_size - offset < kBoxHeader) return cut_short(file_size, offset + kBoxHeader);
    std::uint32_t size = 0;
    std::uint32_t type = 0;
    source_.read_be32(offset, size);
    source_.read_be32(offset + 4, type);
    if (size == 0 && type == 0) break;  // zero padding at the end
    if (size == 1 && file_size - offset < kLargeBoxHeader)
      return cut_short(file_size, offset + kLargeBoxHeader);
    const std::optional<Box> box = box_at(offset, file_size);
    if (!box || !printable_type(box->type))
      return "its boxes are damaged at byte " + std::to_string(offset);
    if (box->size > file_size - offset) return cut_short(file_size, offset + box->size);
    if (box->type == box_type("moov")) {
      if (!index_whole(*box, 0)) return kIndexDamaged;
      has_index = true;
    }
    offset += box->size;
  }
  return has_index ? std::string() : kNoIndex;
}

}  // namespace

std::string find_mp4_damage(const char* path) {
  if (path == nullptr) return {};
  const ByteSource source(path);
  return source.ok() ? Mp4Damage(source).find() : std::string();
}

std::string find_mp4_damage_in_memory(const std::uint8_t* data, std::size_t size) {
  const ByteSource source(data, size);
  return Mp4Damage(source).find();
}

}  // namespace stitch
