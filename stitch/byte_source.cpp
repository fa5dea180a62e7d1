/*
 * Gives range-checked reads at any offset over a caller's memory or an open file. A constructor
 * sets memory_ or file_, or neither when the file cannot be opened, and read_at picks the backend
 * from that. The big-endian readers and read_payload go through read_at, so its check covers them
 * too. Memory is not copied and must outlive the source.
 */
#include "stitch/byte_source.h"

#include <cstring>
#include <new>
#include <utility>

#include "platform/files.h"
#include "stitch/carrier.h"
#include "stitch/result_codes.h"

namespace stitch {

namespace {
// An empty memory image still counts as an open source.
const std::uint8_t kEmptyImage[1] = {0};
}  // namespace

ByteSource::ByteSource(const std::uint8_t* data, std::size_t size)
    : memory_(data != nullptr ? data : kEmptyImage), size_(data != nullptr ? size : 0) {}

ByteSource::ByteSource(const char* path) {
  std::unique_ptr<platform::ReadOnlyFile> file(new (std::nothrow) platform::ReadOnlyFile(path));
  if (!file || !file->ok()) return;
  size_ = file->size();
  file_ = std::move(file);
}

ByteSource::~ByteSource() = default;

bool ByteSource::ok() const { return file_ != nullptr || memory_ != nullptr; }

bool ByteSource::read_at(std::uint64_t offset, void* destination, std::size_t count) const {
  // Subtracting avoids a sum that could wrap, and testing offset first keeps the difference from
  // going below zero. With size 100 and offset 90, a count of 20 fails against the 10 bytes left.
  if (!ok() || offset > size_ || count > size_ - offset) return false;
  if (count == 0) return true;
  if (memory_ != nullptr) {
    std::memcpy(destination, memory_ + offset, count);
    return true;
  }
  return file_->ReadAt(offset, destination, count);
}

bool ByteSource::read_be16(std::uint64_t offset, std::uint32_t& value) const {
  unsigned char b[2];
  if (!read_at(offset, b, sizeof b)) return false;
  value = (std::uint32_t{b[0]} << 8) | b[1];
  return true;
}

bool ByteSource::read_be32(std::uint64_t offset, std::uint32_t& value) const {
  unsigned char b[4];
  if (!read_at(offset, b, sizeof b)) return false;
  value =
      (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) | b[3];
  return true;
}

bool ByteSource::read_be64(std::uint64_t offset, std::uint64_t& value) const {
  std::uint32_t high = 0;
  std::uint32_t low = 0;
  // Once the first read succeeds, offset + 4 is within size_, so the sum cannot wrap.
  if (!read_be32(offset, high) || !read_be32(offset + 4, low)) return false;
  value = (std::uint64_t{high} << 32) | low;
  return true;
}

int read_payload(const ByteSource& source, std::uint64_t offset, std::uint64_t count,
                 ByteBuffer& payload) {
  // Tested before allocating, so a huge declared count costs no memory.
  if (count > static_cast<std::uint64_t>(kMaxCarrierPayload)) return kReadErrNoMemory;
  if (offset > source.size() || count > source.size() - offset) return kReadErrShort;
  const auto length = static_cast<std::size_t>(count);
  ByteBuffer buffer = allocate_byte_buffer(length + 1);
  if (!buffer.bytes) return kReadErrNoMemory;
  if (!source.read_at(offset, buffer.bytes.get(), length)) return kReadErrShort;
  buffer.length = static_cast<int>(length);
  // Replaced only on success; after a failure payload keeps what it held.
  payload = std::move(buffer);
  return kReadOk;
}

}  // namespace stitch
