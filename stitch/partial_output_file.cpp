#include "stitch/partial_output_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

namespace stitch {
namespace {

constexpr int kNameAttempts = 100;

// A hidden name beside the final one; the counter keeps names of one
// process apart, the process id those of several.
std::string temporary_name(const std::string& final_path, unsigned attempt) {
  static std::atomic<unsigned> counter{0};
  const std::size_t slash = final_path.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : final_path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? final_path : final_path.substr(slash + 1);
  return folder + "." + name + ".part-" + std::to_string(::getpid()) + "-" +
         std::to_string(counter.fetch_add(1) + attempt);
}

}  // namespace

PartialOutputFile::~PartialOutputFile() { discard(); }

bool PartialOutputFile::create(const std::string& final_path) {
  discard();
  if (final_path.empty()) return false;
  for (unsigned attempt = 0; attempt < kNameAttempts; ++attempt) {
    const std::string candidate = temporary_name(final_path, attempt);
    // O_EXCL with O_NOFOLLOW: never through a link someone planted there.
    const int descriptor =
        ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (descriptor < 0) {
      if (errno == EEXIST) continue;
      return false;
    }
    file_ = ::fdopen(descriptor, "wb");
    if (file_ == nullptr) {
      ::close(descriptor);
      ::unlink(candidate.c_str());
      return false;
    }
    final_path_ = final_path;
    temporary_path_ = candidate;
    return true;
  }
  return false;
}

bool PartialOutputFile::commit() {
  if (file_ == nullptr) return false;
  const bool written = std::fflush(file_) == 0 && ::fsync(::fileno(file_)) == 0;
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  if (!written || !closed || ::rename(temporary_path_.c_str(), final_path_.c_str()) != 0) {
    discard();
    return false;
  }
  temporary_path_.clear();
  return true;
}

void PartialOutputFile::discard() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  if (!temporary_path_.empty()) ::unlink(temporary_path_.c_str());
  temporary_path_.clear();
}

}  // namespace stitch
