#pragma once
// What this process holds from the system: open descriptors, threads and
// resident memory, read from /proc.
#include <filesystem>
#include <fstream>
#include <string>

namespace testing_support {

struct ProcessHoldings {
  int descriptors = 0;
  int threads = 0;
  long residentKb = 0;
};

inline ProcessHoldings ReadProcessHoldings() {
  ProcessHoldings now;
  std::error_code error;
  for (auto it = std::filesystem::directory_iterator("/proc/self/fd", error);
       !error && it != std::filesystem::directory_iterator(); it.increment(error))
    ++now.descriptors;
  --now.descriptors;  // the listing's own
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    const long value = std::atol(line.c_str() + colon + 1);
    if (line.compare(0, colon, "Threads") == 0) now.threads = static_cast<int>(value);
    if (line.compare(0, colon, "VmRSS") == 0) now.residentKb = value;
  }
  return now;
}

}  // namespace testing_support
