#pragma once
#include <cstdio>
#include <functional>
#include <optional>
#include <string>

// An output file written under a temporary name next to its final path and
// renamed into place only when complete, so a failed or interrupted job
// never leaves a half-written file under the name the user sees, and no
// job ever replaces a file.
namespace stitch {

class PartialOutputFile {
 public:
  PartialOutputFile() = default;
  ~PartialOutputFile();  // removes the temporary file unless committed
  PartialOutputFile(const PartialOutputFile&) = delete;
  PartialOutputFile& operator=(const PartialOutputFile&) = delete;

  // Creates a new temporary file in the folder of final_path (mode 0666
  // less the umask, like any new file); false when it cannot be created or
  // something is already there under final_path.
  bool create(const std::string& final_path);
  std::FILE* file() const { return file_; }
  // Flushes, syncs and closes the file, then renames it to the final path,
  // which must still be free: anything that appeared there meanwhile is
  // never replaced. false, with the temporary file removed, when any step
  // fails or the name is taken.
  bool commit();
  // The system's error number of the first step that failed: creating,
  // a write noted by the writer, syncing, closing or renaming. 0 when none
  // did (or when the name was simply taken).
  int error() const { return error_; }
  // For the writer, whose writes go through the file directly.
  void note_write_error(int error_number);

 private:
  void discard();
  std::FILE* file_ = nullptr;
  std::string final_path_;
  std::string temporary_path_;
  int error_ = 0;
};

// What a temporary file's name (".NAME.part-PID-N") tells: the final
// file's name and the id of the process that writes it.
struct PartialOutputName {
  std::string final_name;
  unsigned long writer = 0;
};
std::optional<PartialOutputName> parse_partial_output_name(const std::string& file_name);

// Removes the temporary files in folder whose writer has died (a kill or a
// crash runs no destructor). One whose writer still runs stays. The rest
// are removed through release_when_unheld(final path, remove), which runs
// remove while it holds the final name and returns false without running
// it when another holds that name (a writer on another machine sharing
// the folder, whose process id means nothing here).
void remove_abandoned_partial_outputs(
    const std::string& folder,
    const std::function<bool(const std::string& final_path, const std::function<void()>& remove)>&
        release_when_unheld);

}  // namespace stitch
