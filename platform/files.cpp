/*
 * Wraps POSIX file calls so that callers get a plain result in place of raw return values. Both
 * ways of opening a file for its contents share one helper that accepts regular files only. For
 * output there are exclusive creation, a sync and a rename that refuses an existing target.
 * Failure reasons are left in errno or an error argument, and WithSystemReason() turns such a
 * number into text.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

namespace platform {

bool PathExists(const std::string& path) {
  struct stat info {};
  // lstat examines a link itself rather than its target. A path that cannot be examined, for lack
  // of permission on a folder for instance, also gives false.
  return ::lstat(path.c_str(), &info) == 0;
}

bool IsFolder(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool SameFile(const std::string& first, const std::string& second) {
  struct stat a {};
  struct stat b {};
  return ::stat(first.c_str(), &a) == 0 && ::stat(second.c_str(), &b) == 0 &&
         a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool RemoveFile(const std::string& path, int* error) {
  const bool removed = ::unlink(path.c_str()) == 0;
  if (error != nullptr) *error = removed ? 0 : errno;
  return removed;
}

namespace {

// O_NONBLOCK: opening a FIFO planted under the name must not hang.
int OpenRegularFile(const char* path, std::uint64_t* size) {
  if (path == nullptr) return -1;
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return -1;
  struct stat info {};
  // Checked on the open descriptor rather than the path, so the file examined is the very one that
  // will be read.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0) {
    ::close(fd);
    return -1;
  }
  if (size != nullptr) *size = static_cast<std::uint64_t>(info.st_size);
  return fd;
}

}  // namespace

ReadOnlyFile::ReadOnlyFile(const char* path) { fd_ = OpenRegularFile(path, &size_); }

ReadOnlyFile::~ReadOnlyFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool ReadOnlyFile::ReadAt(std::uint64_t offset, void* destination, std::size_t count) const {
  // Subtracting avoids offset + count, which could wrap around. With a size of 100 and an offset
  // of 90, a count of 10 passes and 11 is refused.
  if (fd_ < 0 || offset > size_ || count > size_ - offset) return false;
  auto* out = static_cast<unsigned char*>(destination);
  std::size_t done = 0;
  while (done < count) {
    // pread may deliver less than was asked, so each round resumes after the bytes already in
    // place. It does not move the descriptor's file position.
    const ssize_t got = ::pread(fd_, out + done, count - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;  // the file shrank or cannot be read
    done += static_cast<std::size_t>(got);
  }
  return true;
}

std::string ReadProblem(const std::string& path) {
  // O_NONBLOCK: a FIFO is reported, not waited on.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::generic_category().message(errno);
  struct stat info {};
  const int statResult = ::fstat(fd, &info);
  // Saved before close(), which may change errno.
  const int statError = errno;
  ::close(fd);
  if (statResult != 0) return std::generic_category().message(statError);
  if (S_ISDIR(info.st_mode)) return std::generic_category().message(EISDIR);
  if (!S_ISREG(info.st_mode)) return "Not a regular file";
  return std::string();
}

std::FILE* OpenRegularFileForReading(const char* path) {
  const int fd = OpenRegularFile(path, nullptr);
  if (fd < 0) return nullptr;
  std::FILE* file = ::fdopen(fd, "rb");
  // A stream takes over the descriptor only when fdopen succeeds; otherwise it must be closed
  // here.
  if (file == nullptr) ::close(fd);
  return file;
}

CreateResult CreateNewFile(const std::string& path, std::FILE** file) {
  *file = nullptr;
  // O_EXCL makes the test for an existing name and the creation one step, so no other process can
  // create the name in between.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return errno == EEXIST ? CreateResult::kExists : CreateResult::kFailed;
  *file = ::fdopen(fd, "wb");
  if (*file != nullptr) return CreateResult::kCreated;
  // close() and unlink() may overwrite errno. The new, still empty file is removed so that the
  // failure does not leave the name taken.
  const int error = errno;  // the caller reports why
  ::close(fd);
  ::unlink(path.c_str());
  errno = error;
  return CreateResult::kFailed;
}

bool SyncFile(std::FILE* file) {
  // The order matters: fsync covers only what the kernel has received, so stdio's buffer must be
  // flushed first.
  return file != nullptr && std::fflush(file) == 0 && ::fsync(::fileno(file)) == 0;
}

RenameResult RenameWithoutReplacing(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
    return RenameResult::kRenamed;
  if (errno == EEXIST) return RenameResult::kTargetExists;
  // A file system without the flag: a hard link is refused just as surely
  // when the name is taken; the old name is dropped afterwards.
  if (errno != EINVAL && errno != ENOSYS) return RenameResult::kFailed;
  // Between this call and the unlink the file carries both names.
  if (::link(from.c_str(), to.c_str()) != 0)
    return errno == EEXIST ? RenameResult::kTargetExists : RenameResult::kFailed;
  ::unlink(from.c_str());
  return RenameResult::kRenamed;
}

std::string WithSystemReason(const std::string& message, int error) {
  if (error == 0) return message;
  // One final full stop gives way to the colon; the empty() test comes first because back() needs
  // a character.
  const std::size_t end = !message.empty() && message.back() == '.' ? message.size() - 1 : message.size();
  return message.substr(0, end) + ": " + std::generic_category().message(error);
}

}  // namespace platform
