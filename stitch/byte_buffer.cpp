/*
 * Allocates zeroed bytes without throwing; size 0 still gets one byte, so null means failure.
 */
#include "stitch/byte_buffer.h"

#include <new>

namespace stitch {

ByteBuffer allocate_byte_buffer(std::size_t size) {
  ByteBuffer buffer;
  buffer.bytes.reset(new (std::nothrow) std::uint8_t[size == 0 ? 1 : size]());
  return buffer;
}

}  // namespace stitch
