#include "stitch/zeroed_pages.h"

#include <cstdint>
#include <cstdlib>

#include "platform/mapped_pages.h"

namespace stitch {
namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

// Under AddressSanitizer every buffer comes from the heap, where reads past
// its end are caught.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMapLargeBuffers = false;
#else
constexpr bool kMapLargeBuffers = true;
#endif

}  // namespace

void ZeroedPagesDeleter::operator()(std::uint8_t* block) const {
  if (mapping != nullptr) platform::UnmapPages(mapping, mapped_bytes);
  else std::free(block);
}

ZeroedPages allocate_zeroed_pages(std::size_t size) {
  if (size < kHugePage || !kMapLargeBuffers) {
    return ZeroedPages(static_cast<std::uint8_t*>(std::calloc(size == 0 ? 1 : size, 1)));
  }
  // One huge page more than asked for, so the buffer can start on a huge
  // page boundary.
  if (size > SIZE_MAX - kHugePage) return ZeroedPages(nullptr);
  const std::size_t mapped_bytes = size + kHugePage;
  void* mapping = platform::MapZeroedPages(mapped_bytes);
  if (mapping == nullptr) return ZeroedPages(nullptr);
  const auto address = reinterpret_cast<std::uintptr_t>(mapping);
  const std::uintptr_t aligned = (address + kHugePage - 1) & ~(kHugePage - 1);
  auto* block = reinterpret_cast<std::uint8_t*>(aligned);
  // Only advice: without huge pages the buffer works the same.
  platform::AdviseHugePages(block, size);
  return ZeroedPages(block, ZeroedPagesDeleter{mapped_bytes, mapping});
}

void fault_in_pages(std::uint8_t* block, std::size_t size) {
  constexpr std::size_t kSmallestPage = 4096;
  // A store, not a load: a load would map the shared zero page first and
  // fault a second time at the first real write. volatile: the stores must
  // happen although they change nothing.
  volatile std::uint8_t* bytes = block;
  for (std::size_t offset = 0; offset < size; offset += kSmallestPage) bytes[offset] = 0;
}

}  // namespace stitch
