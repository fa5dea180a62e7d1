/*
 * Runs programs found through PATH and moves bytes over one pipe to or from them. After start,
 * write_all or read_exact transfers data, and finish closes the pipe and collects the exit status;
 * the destructor terminates a child that was not finished. run_program serves callers that need no
 * pipe.
 */
#include "subprocess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace camera_sim {
namespace {

// The pointers refer into arguments, which must outlive the result. The closing null marks the end
// of the list.
std::vector<char*> argv_of(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  return argv;
}

int wait_for(int pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  // A child ended by a signal has no exit code and yields -1, like a failed wait.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

Subprocess::~Subprocess() {
  if (pid_ > 0) {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    kill(pid_, SIGTERM);
    wait_for(pid_);
  }
}

bool Subprocess::start(const std::vector<std::string>& arguments, Pipe pipe) {
  // A reader that stops early must not be killed by SIGPIPE.
  signal(SIGPIPE, SIG_IGN);
  int ends[2];
  // Both original ends close in the child at exec; the copy made by dup2 lacks the flag and stays
  // open as its standard stream.
  if (::pipe2(ends, O_CLOEXEC) != 0) return false;
  const int child_end = pipe == Pipe::kToChild ? ends[0] : ends[1];
  const int parent_end = pipe == Pipe::kToChild ? ends[1] : ends[0];
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, child_end,
                                   pipe == Pipe::kToChild ? STDIN_FILENO : STDOUT_FILENO);
  std::vector<char*> argv = argv_of(arguments);
  pid_t pid = -1;
  const int result = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // While the parent held this write end, its own reads would not see end of file.
  close(child_end);
  if (result != 0) {
    close(parent_end);
    return false;
  }
  pid_ = pid;
  fd_ = parent_end;
  return true;
}

bool Subprocess::write_all(const void* data, std::size_t size) {
  const auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t written = write(fd_, bytes, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

bool Subprocess::read_exact(void* data, std::size_t size) {
  auto* bytes = static_cast<char*>(data);
  while (size > 0) {
    const ssize_t got = read(fd_, bytes, size);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    bytes += got;
    size -= static_cast<std::size_t>(got);
  }
  return true;
}

int Subprocess::finish() {
  // Closing before the wait gives a child that reads its input the end of file it may need to
  // exit.
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  if (pid_ <= 0) return -1;
  const int status = wait_for(pid_);
  pid_ = -1;
  return status;
}

int run_program(const std::vector<std::string>& arguments) {
  std::vector<char*> argv = argv_of(arguments);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  return wait_for(pid);
}

}  // namespace camera_sim
