/*
 * Reads and replaces files of little-endian UTF-16 units through raw descriptors. Reading opens
 * the file first and checks the open descriptor, so the checks and the data concern the same file.
 * Writing fills a new file beside the target, syncs it and renames it over the target, so a reader
 * finds the old content or the new, not a mixture.
 */
#include "platform/utf16_settings_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>
#include <vector>

namespace platform {
namespace {

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  // Gives up ownership, so the destructor does not close the same number again; by then it could
  // belong to another file.
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

bool IsOwnRegularFile(int fd) {
  struct stat info {};
  return ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid();
}

// Reads until count bytes or end of file; -1 on error.
ssize_t ReadFully(int fd, char* data, size_t count) {
  size_t done = 0;
  while (done < count) {
    ssize_t got = ::read(fd, data + done, count - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return -1;
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  return static_cast<ssize_t>(done);
}

bool WriteFully(int fd, const char* data, size_t count) {
  size_t done = 0;
  while (done < count) {
    ssize_t put = ::write(fd, data + done, count - done);
    if (put < 0 && errno == EINTR) continue;
    // A write of zero bytes counts as failure, since retrying it might loop forever.
    if (put <= 0) return false;
    done += static_cast<size_t>(put);
  }
  return true;
}

}  // namespace

std::optional<std::u16string> ReadUtf16File(const std::string& path, int maxUnits) {
  // Also guards the cast below, which would turn a negative count into a huge size.
  if (maxUnits <= 0) return std::nullopt;
  // O_NONBLOCK: a FIFO planted under the name must not hang the reader.
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0 || !IsOwnRegularFile(fd.get())) return std::nullopt;

  std::vector<char> bytes(static_cast<size_t>(maxUnits) * 2);
  ssize_t got = ReadFully(fd.get(), bytes.data(), bytes.size());
  if (got < 0) return std::nullopt;

  std::u16string text;
  // Only whole pairs are used: with got at 5, i takes 0 and 2, and the odd last byte is dropped.
  for (ssize_t i = 0; i + 1 < got; i += 2) {
    auto low = static_cast<unsigned char>(bytes[static_cast<size_t>(i)]);
    auto high = static_cast<unsigned char>(bytes[static_cast<size_t>(i) + 1]);
    // Bytes 0x41 0x00 give 0x0041, "A". Without the unsigned casts, a byte from 0x80 up could be
    // sign-extended and spoil the other half.
    auto unit = static_cast<char16_t>(low | (high << 8));
    if (unit == 0) break;
    text.push_back(unit);
  }
  return text;
}

bool WriteUtf16File(const std::string& path, std::u16string_view text) {
  std::string temp = path + ".XXXXXX";
  // mkostemp replaces the X's inside temp, so temp then holds the real name for rename and unlink.
  FileDescriptor fd(::mkostemp(temp.data(), O_CLOEXEC));
  if (fd.get() < 0) return false;

  std::string bytes;
  bytes.reserve(text.size() * 2);
  for (char16_t unit : text) {
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
  // The sync comes before the rename, so the new name is not given to data still waiting to be
  // written.
  bool written = ::fchmod(fd.get(), 0600) == 0 && WriteFully(fd.get(), bytes.data(), bytes.size()) &&
                 ::fsync(fd.get()) == 0;
  // Closed by hand because close can report a late write error, which must prevent the rename.
  bool closed = ::close(fd.release()) == 0;
  // rename() replaces a link at path rather than writing through it.
  if (written && closed && ::rename(temp.c_str(), path.c_str()) == 0) return true;
  ::unlink(temp.c_str());
  return false;
}

}  // namespace platform
