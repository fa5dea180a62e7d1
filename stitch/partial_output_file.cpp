#include "stitch/partial_output_file.h"

#include <atomic>
#include <cstdio>

#include "platform/files.h"
#include "platform/process.h"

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
  return folder + "." + name + ".part-" + std::to_string(platform::ProcessId()) + "-" +
         std::to_string(counter.fetch_add(1) + attempt);
}

}  // namespace

PartialOutputFile::~PartialOutputFile() { discard(); }

bool PartialOutputFile::create(const std::string& final_path) {
  discard();
  // A taken name fails now rather than after the whole job.
  if (final_path.empty() || platform::PathExists(final_path)) return false;
  for (unsigned attempt = 0; attempt < kNameAttempts; ++attempt) {
    const std::string candidate = temporary_name(final_path, attempt);
    // Exclusive and never through a link someone planted there.
    const platform::CreateResult created = platform::CreateNewFile(candidate, &file_);
    if (created == platform::CreateResult::kExists) continue;
    if (created != platform::CreateResult::kCreated) return false;
    final_path_ = final_path;
    temporary_path_ = candidate;
    return true;
  }
  return false;
}

bool PartialOutputFile::commit() {
  if (file_ == nullptr) return false;
  const bool written = platform::SyncFile(file_);
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  // The name was free when the job chose it; whatever took it since is
  // someone else's and stays.
  if (!written || !closed ||
      platform::RenameWithoutReplacing(temporary_path_, final_path_) !=
          platform::RenameResult::kRenamed) {
    discard();
    return false;
  }
  temporary_path_.clear();
  return true;
}

void PartialOutputFile::discard() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  if (!temporary_path_.empty()) platform::RemoveFile(temporary_path_);
  temporary_path_.clear();
}

}  // namespace stitch
