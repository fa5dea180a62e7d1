#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "stitch/byte_buffer.h"

namespace platform {
class ReadOnlyFile;
}

// Random-access reading of a file or a memory image, with every read checked
// against the end. The carriers read through this, so a lying size field can
// only make a read fail, never reach outside the data.
namespace stitch {

class ByteSource {
 public:
  ByteSource(const std::uint8_t* data, std::size_t size);
  // Opens a regular file; ok() is false for a missing path, a missing or
  // unreadable file, or anything that is not a regular file.
  explicit ByteSource(const char* path);
  ~ByteSource();
  ByteSource(const ByteSource&) = delete;
  ByteSource& operator=(const ByteSource&) = delete;

  bool ok() const;
  std::uint64_t size() const { return size_; }
  // Reads exactly count bytes at offset; false when they are not all there.
  bool read_at(std::uint64_t offset, void* destination, std::size_t count) const;
  bool read_be16(std::uint64_t offset, std::uint32_t& value) const;
  bool read_be32(std::uint64_t offset, std::uint32_t& value) const;
  bool read_be64(std::uint64_t offset, std::uint64_t& value) const;

 private:
  const std::uint8_t* memory_ = nullptr;
  std::unique_ptr<platform::ReadOnlyFile> file_;
  std::uint64_t size_ = 0;
};

// Reads count bytes at offset into a new payload (plus a terminating zero
// byte); kReadOk, kReadErrShort, or kReadErrNoMemory for a count over
// kMaxCarrierPayload or a failed allocation.
int read_payload(const ByteSource& source, std::uint64_t offset, std::uint64_t count,
                 ByteBuffer& payload);

}  // namespace stitch
