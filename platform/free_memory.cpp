#include "platform/free_memory.h"

#include <malloc.h>

namespace platform {

void ReturnFreeMemory() {
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizer's allocator has its own heaps; the C library's are unused.
#else
  malloc_trim(0);
#endif
}

}  // namespace platform
