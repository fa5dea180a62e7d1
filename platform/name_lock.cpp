#include "platform/name_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform {
namespace {

bool SameInode(int fd, const std::string& path) {
  struct stat open {};
  struct stat named {};
  return ::fstat(fd, &open) == 0 && ::lstat(path.c_str(), &named) == 0 &&
         open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

NameLock Taken(int fd) {
  if (fd >= 0) ::close(fd);
  return {NameLockState::kTaken, -1};
}

int OpenLockFile(const std::string& lockPath) {
  return ::open(lockPath.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
}

// Held by this open file, and still the file the lock name shows.
bool Hold(int fd, const std::string& lockPath) {
  return ::flock(fd, LOCK_EX | LOCK_NB) == 0 && SameInode(fd, lockPath);
}

}  // namespace

NameLock TryLockName(const std::string& lockPath, const std::string& name) {
  // Never through a link: a link planted under the lock name counts as a
  // holder.
  const int fd = OpenLockFile(lockPath);
  if (fd < 0) {
    struct stat there {};
    // Something is under the lock name that this user cannot open (another
    // user's lock, a link): held. Otherwise no lock file can be made here.
    if (::lstat(lockPath.c_str(), &there) == 0) return Taken(-1);
    return {NameLockState::kUnavailable, -1};
  }
  // The holder before may have removed the file between our open and our
  // lock: only a lock on the file that the name still shows counts.
  if (!Hold(fd, lockPath)) return Taken(fd);
  // The name itself was finished meanwhile by the holder before.
  struct stat output {};
  if (::lstat(name.c_str(), &output) == 0) {
    ReleaseNameLock(lockPath, fd);
    return Taken(-1);
  }
  return {NameLockState::kHeld, fd};
}

void ReleaseNameLock(const std::string& lockPath, int fd) {
  if (fd < 0) return;
  // Removed while still held, so no one locks a file that is going away.
  ::unlink(lockPath.c_str());
  ::close(fd);
}

bool WhileNameUnheld(const std::string& lockPath, const std::function<void()>& clearUp) {
  const int fd = OpenLockFile(lockPath);
  if (fd < 0) return false;
  if (!Hold(fd, lockPath)) {
    ::close(fd);
    return false;
  }
  clearUp();
  ReleaseNameLock(lockPath, fd);
  return true;
}

}  // namespace platform
