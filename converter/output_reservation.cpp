#include "converter/output_reservation.h"

#include "platform/name_lock.h"
#include "stitch/partial_output_file.h"

namespace {

// "/out/a.mp4" gives "/out/.a.mp4.lock"; a path without '/' gets its dot at the very front.
std::string LockPathFor(const std::string& outputPath) {
  const std::size_t slash = outputPath.rfind('/');
  const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  return outputPath.substr(0, nameStart) + "." + outputPath.substr(nameStart) + ".lock";
}

// A converter that was killed left its partial output beside a name that
// no one holds any more; the next one to write here removes it.
void RemoveAbandonedPartialOutputs(const std::string& outputDirectory) {
  stitch::remove_abandoned_partial_outputs(
      outputDirectory, [](const std::string& finalPath, const std::function<void()>& remove) {
        return platform::WhileNameUnheld(LockPathFor(finalPath), remove);
      });
}

}  // namespace

OutputReservation::~OutputReservation() { Release(); }

// The members start from their defaults, so the Release inside the assignment finds no lock to let
// go.
OutputReservation::OutputReservation(OutputReservation&& other) noexcept { *this = std::move(other); }

OutputReservation& OutputReservation::operator=(OutputReservation&& other) noexcept {
  if (this != &other) {
    Release();
    path_ = std::move(other.path_);
    lockPath_ = std::move(other.lockPath_);
    lockFd_ = other.lockFd_;
    other.path_.clear();
    other.lockPath_.clear();
    // Without this the moved-from object's destructor would release the lock that this one now
    // holds.
    other.lockFd_ = -1;
  }
  return *this;
}

void OutputReservation::Release() {
  if (lockFd_ >= 0) platform::ReleaseNameLock(lockPath_, lockFd_);
  lockFd_ = -1;
  lockPath_.clear();
}

OutputReservation OutputReservation::Reserve(const std::string& outputDirectory,
                                             const std::string& sourcePath, OutputKind kind) {
  // Before this converter holds a name of its own, so that what a dead one
  // left under the same name is cleared too.
  RemoveAbandonedPartialOutputs(outputDirectory);
  OutputReservation reservation;
  bool lockingWorks = true;
  const auto takeName = [&](const std::string& path) {
    if (!lockingWorks) return true;
    const std::string lockPath = LockPathFor(path);
    const platform::NameLock lock = platform::TryLockName(lockPath, path);
    switch (lock.state) {
      case platform::NameLockState::kHeld:
        reservation.lockPath_ = lockPath;
        reservation.lockFd_ = lock.fd;
        return true;
      case platform::NameLockState::kTaken: return false;
      case platform::NameLockState::kUnavailable: lockingWorks = false; return true;
    }
    return false;
  };
  reservation.path_ = BuildOutputPath(outputDirectory, FileNameOfPath(sourcePath), kind, takeName);
  return reservation;
}
