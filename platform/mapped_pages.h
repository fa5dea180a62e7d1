#pragma once
// Zero-filled memory straight from the kernel, for buffers of whole
// pictures.
#include <cstddef>

namespace platform {

// size bytes of fresh zeroed pages, readable and writable; null when the
// system has not got them.
void* MapZeroedPages(std::size_t size);
// Returns pages that MapZeroedPages gave (the same size).
void UnmapPages(void* pages, std::size_t size);
// Asks for huge pages under [address, address + size); only advice.
void AdviseHugePages(void* address, std::size_t size);

}  // namespace platform
