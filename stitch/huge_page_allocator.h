#pragma once
#include <cstddef>
#include <cstdlib>
#include <new>
#include <vector>

#include "platform/mapped_pages.h"

// An allocator for tables of many megabytes (a video's remap table): blocks
// of 2 MB and more come straight from the kernel with huge pages asked for,
// as a fresh 4 KB page costs a page fault, and on virtual machines some ten
// thousand of them take longer than filling the table. Smaller blocks, and
// all blocks under AddressSanitizer (which watches heap blocks' ends), come
// from the heap.
namespace stitch {

template <typename T>
struct HugePageAllocator {
  using value_type = T;

  HugePageAllocator() = default;
  template <typename U>
  HugePageAllocator(const HugePageAllocator<U>&) noexcept {}

  T* allocate(std::size_t count) {
    if (count > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
    const std::size_t bytes = count * sizeof(T);
    void* block = mapped(bytes) ? platform::MapZeroedPages(bytes) : std::malloc(bytes ? bytes : 1);
    if (block == nullptr) throw std::bad_alloc();
    if (mapped(bytes)) platform::AdviseHugePages(block, bytes);
    return static_cast<T*>(block);
  }

  void deallocate(T* block, std::size_t count) noexcept {
    const std::size_t bytes = count * sizeof(T);
    if (mapped(bytes))
      platform::UnmapPages(block, bytes);
    else
      std::free(block);
  }

  template <typename U>
  bool operator==(const HugePageAllocator<U>&) const noexcept {
    return true;
  }

 private:
  static bool mapped(std::size_t bytes) {
#if defined(__SANITIZE_ADDRESS__)
    static_cast<void>(bytes);
    return false;
#else
    return bytes >= kSmallestMapping;
#endif
  }
  static constexpr std::size_t kSmallestMapping = std::size_t{2} << 20;
};

template <typename T>
using HugePageVector = std::vector<T, HugePageAllocator<T>>;

}  // namespace stitch
