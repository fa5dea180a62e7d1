/*
 * Keeps the low 32 bits of the steady clock's milliseconds, so unsigned differences stay right
 * across one wrap.
 */
#include "platform/tick_count.h"

#include <chrono>

namespace platform {

std::uint32_t TickCount() {
  auto now = std::chrono::steady_clock::now().time_since_epoch();
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
  return static_cast<std::uint32_t>(ms);
}

}  // namespace platform
