#pragma once
// Runs shell commands for the tests that check files with outside tools
// (ffprobe, ffmpeg, djpeg) or run the project's own programs.
#include <sys/wait.h>

#include <cstdio>
#include <stdexcept>
#include <string>

namespace testing_support {

// The text as one shell word, whatever quotes it holds.
inline std::string quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Standard output of a shell command; its exit status in status (-1 when
// it did not exit normally).
inline std::string command_output(const std::string& command, int* status = nullptr) {
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) throw std::runtime_error("cannot run " + command);
  std::string output;
  char buffer[65536];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
  const int result = pclose(pipe);
  if (status != nullptr) *status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
  return output;
}

}  // namespace testing_support
