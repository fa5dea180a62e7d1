#pragma once
#include <cstddef>
#include <string>
#include <vector>

// A child program with one end of a pipe: the simulator writes raw frames
// to ffmpeg's standard input or reads them from its standard output. The
// program is started directly (no shell), so paths need no quoting.
namespace camera_sim {

class Subprocess {
 public:
  enum class Pipe { kToChild, kFromChild };

  Subprocess() = default;
  ~Subprocess();
  Subprocess(const Subprocess&) = delete;
  Subprocess& operator=(const Subprocess&) = delete;

  bool start(const std::vector<std::string>& arguments, Pipe pipe);
  bool running() const { return pid_ > 0; }
  bool write_all(const void* data, std::size_t size);
  // Reads exactly size bytes; false at the end of the stream or on error.
  bool read_exact(void* data, std::size_t size);
  // Closes the pipe and waits; the child's exit status, or -1.
  int finish();

 private:
  int pid_ = -1;
  int fd_ = -1;
};

// Runs a program to its end; its exit status, or -1 when it cannot start.
int run_program(const std::vector<std::string>& arguments);

}  // namespace camera_sim
