#include "stitch/partial_output_file.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/files.h"
#include "platform/process.h"

namespace stitch {
namespace {

constexpr int kNameAttempts = 100;
constexpr char kPartialMark[] = ".part-";

// A hidden name beside the final one; the counter keeps names of one
// process apart, the process id those of several.
std::string temporary_name(const std::string& final_path, unsigned attempt) {
  static std::atomic<unsigned> counter{0};
  const std::size_t slash = final_path.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : final_path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? final_path : final_path.substr(slash + 1);
  return folder + "." + name + kPartialMark + std::to_string(platform::ProcessId()) + "-" +
         std::to_string(counter.fetch_add(1) + attempt);
}

bool all_digits(const std::string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(),
                                      [](unsigned char c) { return std::isdigit(c) != 0; });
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

std::optional<PartialOutputName> parse_partial_output_name(const std::string& file_name) {
  const std::size_t mark = file_name.rfind(kPartialMark);
  // A hidden name with at least one character of the final name before the mark.
  if (file_name.size() < 2 || file_name[0] != '.' || mark == std::string::npos || mark < 2)
    return std::nullopt;
  const std::string numbers = file_name.substr(mark + sizeof kPartialMark - 1);
  const std::size_t dash = numbers.find('-');
  if (dash == std::string::npos) return std::nullopt;
  const std::string writer = numbers.substr(0, dash);
  if (!all_digits(writer) || !all_digits(numbers.substr(dash + 1))) return std::nullopt;
  PartialOutputName parsed;
  // Too large for a process id: not a name this system made.
  if (std::from_chars(writer.data(), writer.data() + writer.size(), parsed.writer).ec != std::errc())
    return std::nullopt;
  parsed.final_name = file_name.substr(1, mark - 1);
  return parsed;
}

void remove_abandoned_partial_outputs(
    const std::string& folder,
    const std::function<bool(const std::string& final_path, const std::function<void()>& remove)>&
        release_when_unheld) {
  std::error_code error;
  std::filesystem::directory_iterator entries(folder.empty() ? "." : folder, error);
  if (error) return;  // an unreadable folder has nothing this process could remove
  const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + '/';
  for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
    const std::string file_name = entries->path().filename().string();
    const std::optional<PartialOutputName> parsed = parse_partial_output_name(file_name);
    if (!parsed || platform::ProcessRunning(parsed->writer)) continue;
    // Only files: whatever else wears such a name is not ours to remove.
    if (!entries->is_regular_file(error) || entries->is_symlink(error)) continue;
    const std::string path = prefix + file_name;
    release_when_unheld(prefix + parsed->final_name, [&] { platform::RemoveFile(path); });
  }
}

}  // namespace stitch
