#pragma once
// An exclusive, advisory hold on a file name that does not exist yet,
// shared by every process that asks the same way: a lock (flock) on a
// separate lock file. The kernel drops it when its holder dies.
#include <functional>
#include <string>

namespace platform {

enum class NameLockState {
  kHeld,         // this process holds the name now
  kTaken,        // another holds it, or the name itself exists meanwhile
  kUnavailable,  // no lock file can be made there (e.g. the folder is not writable)
};

struct NameLock {
  NameLockState state = NameLockState::kUnavailable;
  int fd = -1;  // the lock file, open while held
};

// Tries to hold name through lockPath, without waiting.
NameLock TryLockName(const std::string& lockPath, const std::string& name);

// Removes the lock file and lets the name go.
void ReleaseNameLock(const std::string& lockPath, int fd);

// For what a holder that died left behind: runs clearUp while holding the
// name through lockPath, whether the name exists or not, then lets it go
// and removes the lock file. False, with nothing run, when another holds
// the name or no lock file can be made there.
bool WhileNameUnheld(const std::string& lockPath, const std::function<void()>& clearUp);

}  // namespace platform
