#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

// Large zero-filled buffers for whole pictures, taken straight from the
// kernel. Buffers of several megabytes are asked for in huge pages where the
// system allows it: a 5376x2688 picture otherwise costs some ten thousand
// page faults, which on virtual machines take longer than filling the pages.
namespace stitch {

struct ZeroedPagesDeleter {
  std::size_t mapped_bytes = 0;
  void* mapping = nullptr;
  void operator()(std::uint8_t* block) const;
};
using ZeroedPages = std::unique_ptr<std::uint8_t[], ZeroedPagesDeleter>;

// Null when the memory is not there.
ZeroedPages allocate_zeroed_pages(std::size_t size);

// Writes a zero into every page of a fresh buffer (one that still holds only
// zeros), so that the kernel's page faults happen now, on the calling
// thread, rather than on first use.
void fault_in_pages(std::uint8_t* block, std::size_t size);

}  // namespace stitch
