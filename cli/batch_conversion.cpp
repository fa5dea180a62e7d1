#include "cli/batch_conversion.h"

#include <cstdio>
#include <map>
#include <optional>

#include "cli/progress_display.h"
#include "platform/interrupt_scope.h"
#include "platform/process.h"
#include "platform/tick_count.h"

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
  std::vector<std::string> arguments = {"--rotation",   std::to_string(options.rotation),
                                        "--quality",    QualityName(options.qualitySelector),
                                        "--output-dir", outputDirectory,
                                        "--start",      std::to_string(options.startPercent),
                                        "--end",        std::to_string(options.endPercent),
                                        "--jobs",       "1",
                                        "--no-progress"};
  if (stitch::turns(options.orient))
    arguments.insert(arguments.end(), {"--orient", stitch::view_angles_text(options.orient)});
  arguments.insert(arguments.end(), {"--", file});
  return arguments;
}

namespace {

// The files of a batch, started in turn and finished in any order; their
// output paths are printed in the order of the files, as one converter
// would print them.
class Batch {
 public:
  Batch(const ConvertOptions& options, const std::string& outputDirectory)
      : options_(options), outputDirectory_(outputDirectory), outputs_(options.files.size()),
        ended_(options.files.size(), false), startMs_(platform::TickCount()) {
    if (options.showProgress) {
      progress_.emplace(stderr);
      progress_->Show(0.0f, 0);
    }
  }
  ~Batch() {
    if (progress_) progress_->Finish();
  }

  bool HasFilesToStart() const { return next_ < options_.files.size(); }
  bool AllStarted() const { return next_ == options_.files.size(); }
  std::size_t RunningCount() const { return running_.size(); }

  void StartNext(const std::string& program) {
    const std::size_t index = next_++;
    const std::string& file = options_.files[index];
    std::string error;
    int output = -1;
    int messages = -1;
    const std::optional<long> child = platform::StartProgram(
        program, ChildArguments(options_, outputDirectory_, file), &error, &output, &messages);
    if (!child) {
      Ended(index, false, std::string(),
            "nivaro-convert: " + file + ": cannot start a converter: " + error + "\n");
      return;
    }
    running_[*child] = {index, output, messages};
  }

  // false when pid is none of the batch's children.
  bool ChildEnded(const platform::ChildEnd& end) {
    const auto found = running_.find(end.pid);
    if (found == running_.end()) return false;
    const Running child = found->second;
    running_.erase(found);
    Ended(child.index, end.succeeded, platform::ReadToEndAndClose(child.output),
          platform::ReadToEndAndClose(child.messages));
    return true;
  }

  void InterruptRunning() const {
    for (const auto& [pid, child] : running_) platform::InterruptChild(pid);
  }

  bool AllConverted() const { return allConverted_; }

 private:
  struct Running {
    std::size_t index;
    int output;    // the child's standard output
    int messages;  // and its standard error
  };

  // Both streams of a child pass through here, so no line of theirs lands
  // in the middle of the progress bar.
  void Ended(std::size_t index, bool converted, std::string output, const std::string& messages) {
    allConverted_ = allConverted_ && converted;
    outputs_[index] = std::move(output);
    ended_[index] = true;
    ++endedCount_;
    if (progress_) progress_->Clear();
    std::fputs(messages.c_str(), stderr);
    for (; printed_ < ended_.size() && ended_[printed_]; ++printed_)
      std::fputs(outputs_[printed_].c_str(), stdout);
    std::fflush(stdout);
    ShowProgress();
  }

  // The share of files done; the time left as the files so far took.
  void ShowProgress() {
    if (!progress_) return;
    const double total = static_cast<double>(ended_.size());
    const double elapsedSeconds = static_cast<double>(static_cast<std::uint32_t>(platform::TickCount() - startMs_)) / 1000.0;
    const double secondsLeft = elapsedSeconds / static_cast<double>(endedCount_) *
                               (total - static_cast<double>(endedCount_));
    progress_->Show(static_cast<float>(100.0 * static_cast<double>(endedCount_) / total),
                    static_cast<int>(secondsLeft + 0.5));
  }

  const ConvertOptions& options_;
  const std::string& outputDirectory_;
  std::map<long, Running> running_;
  std::vector<std::string> outputs_;
  std::vector<bool> ended_;
  std::size_t next_ = 0;
  std::size_t printed_ = 0;
  std::size_t endedCount_ = 0;
  bool allConverted_ = true;
  std::uint32_t startMs_;  // TickCount at the start; differences survive its wrap
  std::optional<ProgressDisplay> progress_;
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
