#pragma once
// Facts about the running process, and the child processes it starts.
#include <optional>
#include <string>
#include <vector>

namespace platform {

// The folder of the running program with a trailing '/'; empty when
// unknown.
std::string ProgramFolder();
// The running program's own file; empty when unknown.
std::string ProgramPath();

// The process id, which keeps names made by several processes apart.
unsigned long ProcessId();
// A process with that id runs on this machine (perhaps another user's).
bool ProcessRunning(unsigned long pid);

// The processors this process may run on (its affinity, so a container's
// or taskset's limit counts); at least 1.
int ProcessorCount();

// Starts program with arguments (after its own name); the child shares
// this process's standard streams, except that with output (messages)
// given its standard output (error) goes into a pipe whose reading end
// *output (*messages) becomes, for a child that writes little: it blocks
// once a pipe is full. The child's id, or nothing with the system's reason
// in *error.
std::optional<long> StartProgram(const std::string& program, const std::vector<std::string>& arguments,
                                 std::string* error, int* output = nullptr, int* messages = nullptr);

// Everything left to read from a pipe, which is then closed.
std::string ReadToEndAndClose(int fd);

struct ChildEnd {
  long pid = 0;
  bool succeeded = false;  // exited with status 0
};
// Waits for any started child to end. Nothing when a signal came first
// (the caller looks at what it asked) or no child is left.
std::optional<ChildEnd> WaitForAnyChild();

// Passes Ctrl-C on to a child.
void InterruptChild(long pid);

}  // namespace platform
