#include "cli/batch_conversion.h"

#include <cstdio>
#include <map>
#include <optional>

#include "platform/interrupt_scope.h"
#include "platform/process.h"

namespace {

const char* QualityName(int selector) {
  switch (selector) {
    case 0: return "low";
    case 2: return "high";
    default: return "medium";
  }
}

}  // namespace

std::vector<std::string> ChildArguments(const ConvertOptions& options,
                                        const std::string& outputDirectory, const std::string& file) {
  return {"--rotation",   std::to_string(options.rotation),
          "--quality",    QualityName(options.qualitySelector),
          "--output-dir", outputDirectory,
          "--start",      std::to_string(options.startPercent),
          "--end",        std::to_string(options.endPercent),
          "--jobs",       "1",
          "--no-progress", "--", file};
}

namespace {

// The files of a batch, started in turn and finished in any order; their
// output paths are printed in the order of the files, as one converter
// would print them.
class Batch {
 public:
  Batch(const ConvertOptions& options, const std::string& outputDirectory)
      : options_(options), outputDirectory_(outputDirectory), outputs_(options.files.size()),
        ended_(options.files.size(), false) {}

  bool HasFilesToStart() const { return next_ < options_.files.size(); }
  bool AllStarted() const { return next_ == options_.files.size(); }
  std::size_t RunningCount() const { return running_.size(); }

  void StartNext(const std::string& program) {
    const std::size_t index = next_++;
    const std::string& file = options_.files[index];
    std::string error;
    int output = -1;
    const std::optional<long> child = platform::StartProgram(
        program, ChildArguments(options_, outputDirectory_, file), &error, &output);
    if (!child) {
      std::fprintf(stderr, "nivaro-convert: %s: cannot start a converter: %s\n", file.c_str(),
                   error.c_str());
      Ended(index, false, std::string());
      return;
    }
    running_[*child] = {index, output};
  }

  // false when pid is none of the batch's children.
  bool ChildEnded(const platform::ChildEnd& end) {
    const auto found = running_.find(end.pid);
    if (found == running_.end()) return false;
    const Running child = found->second;
    running_.erase(found);
    Ended(child.index, end.succeeded, platform::ReadToEndAndClose(child.output));
    return true;
  }

  void InterruptRunning() const {
    for (const auto& [pid, child] : running_) platform::InterruptChild(pid);
  }

  bool AllConverted() const { return allConverted_; }

 private:
  struct Running {
    std::size_t index;
    int output;  // the child's standard output
  };

  void Ended(std::size_t index, bool converted, std::string output) {
    allConverted_ = allConverted_ && converted;
    outputs_[index] = std::move(output);
    ended_[index] = true;
    for (; printed_ < ended_.size() && ended_[printed_]; ++printed_)
      std::fputs(outputs_[printed_].c_str(), stdout);
    std::fflush(stdout);
  }

  const ConvertOptions& options_;
  const std::string& outputDirectory_;
  std::map<long, Running> running_;
  std::vector<std::string> outputs_;
  std::vector<bool> ended_;
  std::size_t next_ = 0;
  std::size_t printed_ = 0;
  bool allConverted_ = true;
};

}  // namespace

int RunBatch(const ConvertOptions& options, const std::string& outputDirectory, int jobs) {
  const std::string program = platform::ProgramPath();
  const platform::InterruptScope interrupt;
  Batch batch(options, outputDirectory);
  bool stopping = false;
  for (;;) {
    while (!stopping && batch.HasFilesToStart() && batch.RunningCount() < static_cast<std::size_t>(jobs))
      batch.StartNext(program);
    if (batch.RunningCount() == 0) break;
    const std::optional<platform::ChildEnd> end = platform::WaitForAnyChild();
    if (end) {
      batch.ChildEnded(*end);
    } else if (!interrupt.Requested()) {
      return 1;  // no child left to wait for: what the running ones did is unknown
    }
    if (interrupt.Requested() && !stopping) {
      // A Ctrl-C on the terminal reached the children too; one sent to
      // this process alone is passed on.
      stopping = true;
      batch.InterruptRunning();
    }
  }
  return batch.AllConverted() && batch.AllStarted() && !stopping ? 0 : 1;
}
