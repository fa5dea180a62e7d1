#include <algorithm>

#include "stitch/byte_source.h"
#include "stitch/mp4_box.h"
#include "stitch/carrier.h"
#include "stitch/result_codes.h"

// The MP4 box walk shared by the calibration reader (first udta box) and
// the spherical-metadata reader (first spherical uuid box). Top-level boxes
// are walked from offset 0; moov and trak are entered.
namespace stitch {

namespace {

constexpr std::uint32_t kMdat = box_type("mdat");
constexpr std::uint32_t kMoov = box_type("moov");
constexpr std::uint32_t kTrak = box_type("trak");
constexpr std::uint32_t kUdta = box_type("udta");
constexpr std::uint32_t kUuid = box_type("uuid");

constexpr std::uint64_t kUuidHeader = 24;
constexpr std::uint32_t kSphericalUuid[4] = {0xffcc8263, 0xf8554a93, 0x8814587a, 0x02521fdd};
// Real files nest moov/trak/udta; anything deeper is not entered, so a file
// of nested containers cannot exhaust the stack.
constexpr int kMaxContainerDepth = 8;

enum class Wanted { kUserData, kSphericalMetadata };

struct Box {
  std::uint64_t start;
  std::uint64_t size;
  std::uint32_t type;
};

class BoxWalk {
 public:
  BoxWalk(const ByteSource& source, Wanted wanted, ByteBuffer& payload)
      : source_(source), wanted_(wanted), payload_(payload) {}

  int walk_top_level() const;

 private:
  bool found() const { return payload_.length > 0; }
  int handle(const Box& box, int depth) const;
  int walk_children(const Box& container, int depth) const;
  int read_spherical_uuid(const Box& box) const;

  const ByteSource& source_;
  Wanted wanted_;
  ByteBuffer& payload_;
};

int BoxWalk::walk_top_level() const {
  const std::uint64_t file_size = source_.size();
  std::uint64_t offset = 0;
  while (offset < file_size) {
    std::uint32_t size = 0;
    std::uint32_t type = 0;
    if (!source_.read_be32(offset, size) || !source_.read_be32(offset + 4, type)) {
      return kReadErrShort;
    }
    std::uint64_t box_size = size;
    if (type == kMdat && size == 1) {
      std::uint64_t large_size = 0;
      if (!source_.read_be64(offset + kBoxHeader, large_size)) return kReadErrShort;
      if (large_size < kLargeBoxHeader) return kReadErrFormat;
      if (large_size > file_size - offset) return kReadErrShort;
      offset += large_size;
      continue;
    }
    // Size 0 means "to the end of the file": handle it as such, then the
    // walk is over. A 64-bit size elsewhere than on mdat, or a size too
    // small for the header, ends the walk rather than revisiting offsets.
    const bool to_end = size == 0;
    if (to_end)
      box_size = file_size - offset;
    else if (box_size < kBoxHeader)
      return kReadErrFormat;
    const int result = handle(Box{offset, box_size, type}, 0);
    if (result != kReadOk) return result;
    if (found()) return kReadOk;
    if (to_end || box_size > file_size - offset) return kReadErrShort;
    offset += box_size;
  }
  return kReadErrShort;
}

int BoxWalk::handle(const Box& box, int depth) const {
  if (box.type == kMoov || box.type == kTrak) {
    return depth < kMaxContainerDepth ? walk_children(box, depth + 1) : kReadOk;
  }
  if (box.type == kUdta && wanted_ == Wanted::kUserData) {
    return read_payload(source_, box.start + kBoxHeader, box.size - kBoxHeader, payload_);
  }
  if (box.type == kUuid && wanted_ == Wanted::kSphericalMetadata) return read_spherical_uuid(box);
  return kReadOk;
}

int BoxWalk::walk_children(const Box& container, int depth) const {
  // A truncated container is walked as far as the file goes.
  const std::uint64_t container_end = std::min(container.start + container.size, source_.size());
  std::uint64_t offset = container.start + kBoxHeader;
  while (offset < container_end && container_end - offset >= kBoxHeader) {
    std::uint32_t size = 0;
    std::uint32_t type = 0;
    if (!source_.read_be32(offset, size) || !source_.read_be32(offset + 4, type)) {
      return kReadErrShort;
    }
    // Size 0 and 64-bit sizes are not allowed inside containers.
    if (size < kBoxHeader) return kReadErrFormat;
    const std::uint64_t child_size = std::min<std::uint64_t>(size, container_end - offset);
    const int result = handle(Box{offset, child_size, type}, depth);
    if (result != kReadOk || found() || type == kUdta) return result;
    offset += child_size;
  }
  return kReadOk;
}

int BoxWalk::read_spherical_uuid(const Box& box) const {
  if (box.size < kUuidHeader) return kReadOk;
  for (int i = 0; i < 4; ++i) {
    std::uint32_t word = 0;
    if (!source_.read_be32(box.start + kBoxHeader + 4 * static_cast<std::uint64_t>(i), word)) {
      return kReadErrShort;
    }
    if (word != kSphericalUuid[i]) return kReadOk;
  }
  return read_payload(source_, box.start + kUuidHeader, box.size - kUuidHeader, payload_);
}

int walk(const ByteSource& source, Wanted wanted, ByteBuffer& payload) {
  payload = ByteBuffer{};
  const int result =
      source.ok() ? BoxWalk(source, wanted, payload).walk_top_level() : kReadErrMissing;
  if (result != kReadOk) payload = ByteBuffer{nullptr, -1};
  return result;
}

}  // namespace

int read_mp4_user_data(const char* path, ByteBuffer& payload) {
  const ByteSource source(path);
  return walk(source, Wanted::kUserData, payload);
}

int read_mp4_spherical_uuid(const char* path, ByteBuffer& payload) {
  const ByteSource source(path);
  return walk(source, Wanted::kSphericalMetadata, payload);
}

int read_mp4_user_data_from_memory(const std::uint8_t* data, std::size_t size,
                                   ByteBuffer& payload) {
  const ByteSource source(data, size);
  return walk(source, Wanted::kUserData, payload);
}

int read_mp4_spherical_uuid_from_memory(const std::uint8_t* data, std::size_t size,
                                        ByteBuffer& payload) {
  const ByteSource source(data, size);
  return walk(source, Wanted::kSphericalMetadata, payload);
}

}  // namespace stitch
