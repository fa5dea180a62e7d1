/*
 * Answers questions about the running process through system calls, and starts, reads and reaps
 * child processes. StartProgram returns a pid and, on request, the reading ends of pipes, which
 * the caller then owns and can hand to ReadToEndAndClose. WaitForAnyChild reaps whichever child
 * ends first, so a caller matches the returned pid against the ones it started.
 */
#include "platform/process.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <limits>
#include <system_error>

extern char** environ;

namespace platform {

std::string ProgramPath() {
  char path[PATH_MAX];
  // readlink adds no terminating NUL, so the string is built from the returned length.
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return {};
  return std::string(path, static_cast<std::size_t>(length));
}

std::string ProgramFolder() {
  const std::string program = ProgramPath();
  // The slash is kept: in "/opt/app/run" the last one is at index 8, so the first 9 characters,
  // "/opt/app/", remain.
  return program.empty() ? program : program.substr(0, program.rfind('/') + 1);
}

unsigned long ProcessId() { return static_cast<unsigned long>(::getpid()); }

bool ProcessRunning(unsigned long pid) {
  // Beyond pid_t, or 0 (which kill reads as this process group): no process.
  if (pid == 0 || pid > static_cast<unsigned long>(std::numeric_limits<pid_t>::max())) return false;
  // Signal 0 delivers nothing and only checks the target; EPERM means the process exists but may
  // not be signalled. A child that has ended but is not yet reaped still counts as running.
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

int ProcessorCount() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0)
    return CPU_COUNT(&allowed);
  const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<int>(online) : 1;
}

namespace {

// A pipe for one of the child's streams: the child writes into its end as
// that stream, this process keeps the reading end.
struct StreamPipe {
  int* readingEnd = nullptr;  // where the caller wants it; null: no pipe
  int stream = -1;
  int ends[2] = {-1, -1};
  // Close-on-exec keeps the original descriptors out of started programs; a stray copy of a
  // writing end would hold back end of file.
  bool Open() { return readingEnd == nullptr || ::pipe2(ends, O_CLOEXEC) == 0; }
  void CloseAll() {
    for (int& end : ends) {
      if (end >= 0) ::close(end);
      end = -1;
    }
  }
};

}  // namespace

std::optional<long> StartProgram(const std::string& program, const std::vector<std::string>& arguments,
                                 std::string* error, int* output, int* messages) {
  std::vector<std::string> copies;
  copies.reserve(arguments.size() + 1);
  copies.push_back(program);
  copies.insert(copies.end(), arguments.begin(), arguments.end());
  std::vector<char*> vector;
  // The pointers are taken only once copies is complete, because growing it could move the strings
  // they point into.
  for (std::string& argument : copies) vector.push_back(argument.data());
  vector.push_back(nullptr);
  StreamPipe pipes[2] = {{output, STDOUT_FILENO, {-1, -1}}, {messages, STDERR_FILENO, {-1, -1}}};
  for (StreamPipe& pipe : pipes) {
    if (!pipe.Open()) {
      // The reason is read before CloseAll, whose close calls may change errno.
      if (error) *error = std::generic_category().message(errno);
      for (StreamPipe& opened : pipes) opened.CloseAll();
      return std::nullopt;
    }
  }
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  // dup2 clears close-on-exec on the child's copy only.
  for (StreamPipe& pipe : pipes)
    if (pipe.readingEnd) ::posix_spawn_file_actions_adddup2(&actions, pipe.ends[1], pipe.stream);
  pid_t pid = 0;
  const int result = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, vector.data(), environ);
  ::posix_spawn_file_actions_destroy(&actions);
  // This process must drop its writing ends, or a reader would never see end of file after the
  // child exits.
  for (StreamPipe& pipe : pipes) {
    if (pipe.ends[1] >= 0) ::close(pipe.ends[1]);
    pipe.ends[1] = -1;
  }
  if (result != 0) {
    for (StreamPipe& pipe : pipes) pipe.CloseAll();
    // posix_spawn returns its error number instead of setting errno.
    if (error) *error = std::generic_category().message(result);
    return std::nullopt;
  }
  for (StreamPipe& pipe : pipes)
    if (pipe.readingEnd) *pipe.readingEnd = pipe.ends[0];
  return static_cast<long>(pid);
}

std::string ReadToEndAndClose(int fd) {
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return text;
}

std::optional<ChildEnd> WaitForAnyChild() {
  int status = 0;
  const pid_t pid = ::waitpid(-1, &status, 0);
  if (pid <= 0) return std::nullopt;
  // A child killed by a signal did not exit, so it counts as not succeeded.
  return ChildEnd{static_cast<long>(pid), WIFEXITED(status) && WEXITSTATUS(status) == 0};
}

void InterruptChild(long pid) {
  // kill takes 0 and negative ids for groups of processes, hence the guard.
  if (pid > 0) ::kill(static_cast<pid_t>(pid), SIGINT);
}

}  // namespace platform
