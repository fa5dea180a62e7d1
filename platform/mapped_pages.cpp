/*
 * Thin wrappers over the kernel's mapping calls; mmap reports failure as MAP_FAILED, which is not
 * null, so it is translated for callers.
 */
#include "platform/mapped_pages.h"

#include <sys/mman.h>

namespace platform {

void* MapZeroedPages(std::size_t size) {
  void* pages = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return pages == MAP_FAILED ? nullptr : pages;
}

void UnmapPages(void* pages, std::size_t size) {
  if (pages != nullptr) ::munmap(pages, size);
}

void AdviseHugePages(void* address, std::size_t size) { ::madvise(address, size, MADV_HUGEPAGE); }

}  // namespace platform
