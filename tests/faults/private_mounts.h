#pragma once
// Mounts for fault tests (a small tmpfs that fills, a read-only folder)
// inside a mount namespace of the test process's own, so nothing is left
// mounted and nothing outside the process sees them. The namespace is made
// before main, while the process has one thread: a namespace made later
// would hold only the thread that made it, not the workers the code under
// test starts.
#include <string>

namespace testing_support {

// Empty when the process has its own mount namespace, else why not.
const std::string& PrivateMountProblem();

// Mounts a tmpfs with options ("size=64k", "ro") over folder; empty on
// success, else the system's reason.
std::string MountTmpfs(const std::string& folder, const std::string& options);

// Puts an empty file over path (a library, say) for this process; empty
// on success, else the system's reason.
std::string HideBehindEmptyFile(const std::string& path);

// Where the dynamic loader finds a library by its name (ldconfig's cache);
// empty when it does not.
std::string InstalledLibraryPath(const std::string& soname);

}  // namespace testing_support
