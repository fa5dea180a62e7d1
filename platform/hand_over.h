#pragma once
// Marks a hand-over of data from one thread to another that goes through
// Qt's event queue. Qt's locks are futexes of its own, which
// ThreadSanitizer cannot see, so without these marks it takes every
// message posted from the engine's or a worker's thread for a race. They
// compile to nothing in other builds.
#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void* address);
extern "C" void __tsan_release(void* address);
#endif

namespace platform {

// Whether the marks do anything: only under ThreadSanitizer.
#if defined(__SANITIZE_THREAD__)
constexpr bool kMarkHandOvers = true;
#else
constexpr bool kMarkHandOvers = false;
#endif

// On the sending thread, after the data is written and before Qt takes it.
inline void HandOverRelease([[maybe_unused]] const void* token) {
#if defined(__SANITIZE_THREAD__)
  __tsan_release(const_cast<void*>(token));
#endif
}

// On the receiving thread, before the data is read.
inline void HandOverAcquire([[maybe_unused]] const void* token) {
#if defined(__SANITIZE_THREAD__)
  __tsan_acquire(const_cast<void*>(token));
#endif
}

}  // namespace platform
