/*
 * Reads and writes whole UTF-16LE text files through raw descriptors. Reading opens the file once
 * and checks the open descriptor rather than the name, so a name that changes afterwards does not
 * change what is read. Writing fills a temporary file beside the target and renames it over the
 * target as the last step, so a reader finds either the old text or the new.
 */
#include "platform/settings_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <vector>

namespace platform {
namespace {

// Owns one descriptor and closes it on every return path; a negative value means there is none.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  // Leaves -1 behind, so the destructor does not close the number again when it may already belong
  // to another file.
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
    // read may deliver less than asked, so the next call continues behind the bytes already there.
    done += static_cast<size_t>(got);
  }
  return static_cast<ssize_t>(done);
}

bool WriteFully(int fd, const char* data, size_t count) {
  size_t done = 0;
  while (done < count) {
    ssize_t put = ::write(fd, data + done, count - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    done += static_cast<size_t>(put);
  }
  return true;
}

}  // namespace

std::optional<QString> ReadUtf16SettingsFile(const QString& path, int maxUnits) {
  // Also keeps a negative count from becoming a huge size in the cast below.
  if (maxUnits <= 0) return std::nullopt;
  // O_NONBLOCK: a FIFO planted under the name must not hang the reader.
  FileDescriptor fd(::open(QFile::encodeName(path).constData(),
                           O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0 || !IsOwnRegularFile(fd.get())) return std::nullopt;

  std::vector<char> bytes(static_cast<size_t>(maxUnits) * 2);
  ssize_t got = ReadFully(fd.get(), bytes.data(), bytes.size());
  if (got < 0) return std::nullopt;

  QString text;
  // An odd last byte is dropped: 5 bytes give two units, from bytes 0 and 1 and bytes 2 and 3.
  for (ssize_t i = 0; i + 1 < got; i += 2) {
    auto low = static_cast<unsigned char>(bytes[static_cast<size_t>(i)]);
    auto high = static_cast<unsigned char>(bytes[static_cast<size_t>(i) + 1]);
    // The low byte comes first whatever the machine's byte order: 0x41, 0x04 gives 0x0441.
    auto unit = static_cast<char16_t>(low | (high << 8));
    if (unit == 0) break;
    text.append(QChar(unit));
  }
  return text;
}

bool WriteUtf16SettingsFile(const QString& path, const QString& text) {
  // mkostemp replaces the six X with a unique ending. The same folder is used because rename
  // cannot cross file systems.
  QByteArray temp = QFile::encodeName(path) + ".XXXXXX";
  FileDescriptor fd(::mkostemp(temp.data(), O_CLOEXEC));
  if (fd.get() < 0) return false;

  QByteArray bytes;
  bytes.reserve(text.size() * 2);
  for (QChar unit : text) {
    bytes.append(static_cast<char>(unit.unicode() & 0xFF));
    bytes.append(static_cast<char>(unit.unicode() >> 8));
  }
  // fsync comes before the rename, so that after a crash the name does not stand for contents that
  // never reached the disk.
  bool written = ::fchmod(fd.get(), 0600) == 0 &&
                 WriteFully(fd.get(), bytes.constData(), static_cast<size_t>(bytes.size())) &&
                 ::fsync(fd.get()) == 0;
  // Closed by hand because close can report a late write error, which the destructor would drop.
  bool closed = ::close(fd.release()) == 0;
  // rename() replaces a link at path rather than writing through it.
  if (written && closed && ::rename(temp.constData(), QFile::encodeName(path).constData()) == 0)
    return true;
  ::unlink(temp.constData());
  return false;
}

}  // namespace platform
