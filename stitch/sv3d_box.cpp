#include "stitch/sv3d_box.h"

#include <algorithm>

#include "stitch/byte_source.h"
#include "stitch/mp4_box.h"

namespace stitch {

namespace {

// Version and flags of a full box.
constexpr std::uint64_t kFullBoxFields = 4;
// stsd: full-box fields and the entry count before the first entry.
constexpr std::uint64_t kSampleDescriptionFields = kFullBoxFields + 4;
// hdlr: full-box fields and pre_defined before the handler type.
constexpr std::uint64_t kHandlerTypeOffset = kBoxHeader + kFullBoxFields + 4;
// A visual sample entry's fields (ISO/IEC 14496-12) before its child boxes.
constexpr std::uint64_t kVisualSampleEntryFields = 78;
// sv3d lives in moov, and a file's boxes before moov are few (ftyp, free,
// mdat); a file of countless tiny boxes is not walked to its end.
constexpr int kMaxBoxesPerContainer = 65536;

struct Box {
  std::uint64_t start = 0;
  std::uint64_t size = 0;
  std::uint32_t type = 0;
  std::uint64_t header = kBoxHeader;
  std::uint64_t content() const { return start + header; }
  std::uint64_t end() const { return start + size; }
};

// The boxes in [begin, end) one after another; a box that claims more than
// its container holds ends the walk, as does a size field too small for
// its header.
class BoxList {
 public:
  BoxList(const ByteSource& source, std::uint64_t begin, std::uint64_t end)
      : source_(source), offset_(begin), end_(std::min(end, source.size())) {}

  bool next(Box& box) {
    if (++count_ > kMaxBoxesPerContainer || offset_ >= end_ || end_ - offset_ < kBoxHeader)
      return false;
    std::uint32_t size = 0;
    if (!source_.read_be32(offset_, size) || !source_.read_be32(offset_ + 4, box.type))
      return false;
    box.start = offset_;
    box.header = kBoxHeader;
    box.size = size;
    if (size == 0) {
      box.size = end_ - offset_;  // to the end of the container
    } else if (size == 1) {
      if (!source_.read_be64(offset_ + kBoxHeader, box.size)) return false;
      box.header = kLargeBoxHeader;
    }
    if (box.size < box.header || box.size > end_ - offset_) return false;
    offset_ += box.size;
    return true;
  }

 private:
  const ByteSource& source_;
  std::uint64_t offset_;
  std::uint64_t end_;
  int count_ = 0;
};

bool find_child(const ByteSource& source, const Box& parent, std::uint64_t skip, std::uint32_t type,
                Box& child) {
  BoxList children(source, parent.content() + skip, parent.end());
  while (children.next(child)) {
    if (child.type == type) return true;
  }
  return false;
}

std::string projection_of(const ByteSource& source, const Box& sv3d) {
  Box proj;
  if (!find_child(source, sv3d, 0, box_type("proj"), proj)) return "";
  BoxList children(source, proj.content(), proj.end());
  for (Box child; children.next(child);) {
    if (child.type == box_type("equi")) return "equirectangular";
    if (child.type == box_type("cbmp")) return "cubemap";
    if (child.type == box_type("mshp")) return "mesh";
  }
  return "";
}

std::optional<std::string> sv3d_of_sample_table(const ByteSource& source, const Box& stbl) {
  Box stsd;
  if (!find_child(source, stbl, 0, box_type("stsd"), stsd)) return std::nullopt;
  BoxList entries(source, stsd.content() + kSampleDescriptionFields, stsd.end());
  for (Box entry; entries.next(entry);) {
    Box sv3d;
    if (find_child(source, entry, kVisualSampleEntryFields, box_type("sv3d"), sv3d))
      return projection_of(source, sv3d);
  }
  return std::nullopt;
}

bool is_video_media(const ByteSource& source, const Box& mdia) {
  Box hdlr;
  std::uint32_t handler = 0;
  return find_child(source, mdia, 0, box_type("hdlr"), hdlr) &&
         hdlr.size >= kHandlerTypeOffset + 4 &&
         source.read_be32(hdlr.start + kHandlerTypeOffset, handler) && handler == box_type("vide");
}

std::optional<std::string> sv3d_of_track(const ByteSource& source, const Box& trak) {
  Box mdia, minf, stbl;
  if (!find_child(source, trak, 0, box_type("mdia"), mdia) || !is_video_media(source, mdia) ||
      !find_child(source, mdia, 0, box_type("minf"), minf) ||
      !find_child(source, minf, 0, box_type("stbl"), stbl))
    return std::nullopt;
  return sv3d_of_sample_table(source, stbl);
}

std::optional<std::string> read_projection(const ByteSource& source) {
  if (!source.ok()) return std::nullopt;
  Box moov;
  if (!find_child(source, Box{0, source.size(), 0, 0}, 0, box_type("moov"), moov))
    return std::nullopt;
  BoxList tracks(source, moov.content(), moov.end());
  for (Box trak; tracks.next(trak);) {
    if (trak.type != box_type("trak")) continue;
    if (auto projection = sv3d_of_track(source, trak)) return projection;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> read_mp4_sv3d_projection(const char* path) {
  const ByteSource source(path);
  return read_projection(source);
}

std::optional<std::string> read_mp4_sv3d_projection_from_memory(const std::uint8_t* data,
                                                                std::size_t size) {
  const ByteSource source(data, size);
  return read_projection(source);
}

}  // namespace stitch
