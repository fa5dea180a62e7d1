#pragma once
#include <cstdint>
#include <memory>

namespace stitch {

// A heap buffer handed from the engine's readers to their caller, who owns
// (and by scope frees) it. length counts the meaningful bytes; the readers
// set it to -1 when they fail. Buffers from the readers carry one extra zero
// byte after length, so a payload can be read as terminated text.
struct ByteBuffer {
  std::unique_ptr<std::uint8_t[]> bytes;
  int length = 0;
};

// A zero-filled buffer of size bytes, or an empty one when memory is short.
ByteBuffer allocate_byte_buffer(std::size_t size);

}  // namespace stitch
