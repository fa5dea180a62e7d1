#include "stitch/partial_output_file.h"

#include <atomic>
#include <cerrno>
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

void PartialOutputFile::note_write_error(int error_number) {
  if (error_ == 0) error_ = error_number;
}

bool PartialOutputFile::create(const std::string& final_path) {
  discard();
  error_ = 0;
  // A taken name fails now rather than after the whole job.
  if (final_path.empty() || platform::PathExists(final_path)) return false;
  for (unsigned attempt = 0; attempt < kNameAttempts; ++attempt) {
    const std::string candidate = temporary_name(final_path, attempt);
    // Exclusive and never through a link someone planted there.
    const platform::CreateResult created = platform::CreateNewFile(candidate, &file_);
    if (created == platform::CreateResult::kExists) continue;
    if (created != platform::CreateResult::kCreated) {
      note_write_error(errno);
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
  const bool written = platform::SyncFile(file_);
  if (!written) note_write_error(errno);
  const bool closed = std::fclose(file_) == 0;
  if (!closed) note_write_error(errno);
  file_ = nullptr;
  // The name was free when the job chose it; whatever took it since is
  // someone else's and stays.
  if (!written || !closed) {
    discard();
    return false;
  }
  const platform::RenameResult renamed = platform::RenameWithoutReplacing(temporary_path_, final_path_);
  if (renamed != platform::RenameResult::kRenamed) {
    if (renamed == platform::RenameResult::kFailed) note_write_error(errno);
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
