#pragma once
// Files as the engine and the conversion library need them, without Qt:
// questions about a path, removal, reading a regular file, exclusive
// creation and the rename that puts a finished file into place. Paths are
// narrow (UTF-8) strings.
#include <cstdint>
#include <cstdio>
#include <string>

namespace platform {

// Something of that name is there, a dangling link included.
bool PathExists(const std::string& path);
bool IsFolder(const std::string& path);
// Both paths name one existing file (the same device and inode).
bool SameFile(const std::string& first, const std::string& second);
// Removes a file (or link); false, with the error code in *error when
// given, when nothing was removed.
bool RemoveFile(const std::string& path, int* error = nullptr);

// A regular file open for reading at any offset. Anything else (a FIFO, a
// device, a folder) is refused: it would block or never end.
class ReadOnlyFile {
 public:
  explicit ReadOnlyFile(const char* path);
  ~ReadOnlyFile();
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

  bool ok() const { return fd_ >= 0; }
  std::uint64_t size() const { return size_; }
  // Reads exactly count bytes at offset; false when they are not all there.
  bool ReadAt(std::uint64_t offset, void* destination, std::size_t count) const;

 private:
  int fd_ = -1;
  std::uint64_t size_ = 0;
};

// Why path cannot be read as a regular file, in the system's words ("No
// such file or directory", "Permission denied", "Is a directory", "Not a
// regular file"); empty when it can be read.
std::string ReadProblem(const std::string& path);

// A stdio stream reading a regular file; null for a missing path, a file
// that cannot be read or anything that is not a regular file.
std::FILE* OpenRegularFileForReading(const char* path);

enum class CreateResult { kCreated, kExists, kFailed };
// Creates path for writing (mode 0666 less the umask) only when nothing of
// that name is there, never through a link. *file is the new stream.
CreateResult CreateNewFile(const std::string& path, std::FILE** file);

// Flushes the stream and has the system write the file to its device.
bool SyncFile(std::FILE* file);

enum class RenameResult { kRenamed, kTargetExists, kFailed };
// Renames from to to in one step, but never replaces anything already at
// to: a file that appeared there meanwhile stays, and the result says so.
RenameResult RenameWithoutReplacing(const std::string& from, const std::string& to);

// A message with the system's reason for error number error after it:
// "Failed to write.", ENOSPC -> "Failed to write: No space left on device".
// The message alone when error is 0.
std::string WithSystemReason(const std::string& message, int error);

}  // namespace platform
