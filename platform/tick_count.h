#pragma once
#include <cstdint>

namespace platform {

// Milliseconds of a steady clock, wrapping at 2^32 like the system tick
// counter the navigation code measures release speeds with.
std::uint32_t TickCount();

}  // namespace platform
