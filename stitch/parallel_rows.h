#pragma once
#include <system_error>
#include <thread>

// Spreads independent rows of work over the machine's cores (at most two:
// the photo job runs beside the user interface and, for videos, the
// decoder).
namespace stitch {

inline constexpr int kMaxRowThreads = 2;

inline int row_thread_count() {
  const unsigned cores = std::thread::hardware_concurrency();
  return cores >= 2 ? kMaxRowThreads : 1;
}

// Calls work(begin, end) on disjoint bands that together cover [0, count):
// one band on a helper thread, one on the calling thread. When no thread
// can be started, the calling thread does everything.
template <typename Work>
void for_each_row_band(int count, int threads, Work&& work) {
  if (count <= 0) return;
  if (threads < 2 || count < 2) {
    work(0, count);
    return;
  }
  const int split = count / 2;
  std::thread helper;
  try {
    helper = std::thread([&work, split, count] { work(split, count); });
  } catch (const std::system_error&) {
    work(0, count);
    return;
  }
  // Joined on every path, also when the calling thread's band throws.
  struct Joiner {
    std::thread& thread;
    ~Joiner() { thread.join(); }
  } joiner{helper};
  work(0, split);
}

}  // namespace stitch
