#include "cli/video_conversion.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <system_error>
#include <thread>
#include <vector>

#include "cli/media_length.h"
#include "cli/progress_display.h"
#include "converter/video_job_arguments.h"
#include "libconvert/conversion_binding.h"

namespace {

constexpr int kResultOutputNotCreated = -1013;
constexpr std::chrono::milliseconds kMonitorPeriod{100};

// Set by the SIGINT handler; lock-free, so the handler may touch it.
std::atomic<bool> interruptRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void OnInterrupt(int) { interruptRequested.store(true); }

// Installs the Ctrl-C handler for the run and puts the previous one back.
class InterruptScope {
 public:
  InterruptScope() {
    interruptRequested.store(false);
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    installed_ = sigaction(SIGINT, &action, &previous_) == 0;
  }
  ~InterruptScope() {
    if (installed_) sigaction(SIGINT, &previous_, nullptr);
  }
  InterruptScope(const InterruptScope&) = delete;
  InterruptScope& operator=(const InterruptScope&) = delete;

 private:
  struct sigaction previous_ {};
  bool installed_ = false;
};

struct RunState {
  std::atomic<float> progress{0.0f};
  std::atomic<bool> done{false};
};

void OnConvertProgress(float percent, void* user) {
  static_cast<RunState*>(user)->progress.store(percent);
}

// Shows progress and turns Ctrl-C into stop_transcoding until the run ends.
void Monitor(RunState& state, const conversion::ConversionLibrary& library) {
  ProgressDisplay display(stderr);
  while (!state.done.load()) {
    if (interruptRequested.load()) library.stop_transcoding();
    display.Show(state.progress.load());
    std::this_thread::sleep_for(kMonitorPeriod);
  }
  display.Show(state.progress.load());  // 100 after a finished run
  display.Finish();
}

std::string FailureText(int result) {
  if (result == kResultOutputNotCreated) return "Failed to create output file.";
  char text[64];
  std::snprintf(text, sizeof text, "Failed to convert(errno=%d).", result);
  return text;
}

int RunLibrary(const conversion::ConversionLibrary& library, const VideoJobArguments& job,
               int rotation) {
  std::vector<std::string> arguments = job.arguments;
  std::vector<char*> vector;
  for (std::string& argument : arguments) vector.push_back(argument.data());
  RunState state;
  library.setposition_callback(OnConvertProgress, &state);
  std::thread monitor;
  try {
    monitor = std::thread(Monitor, std::ref(state), std::cref(library));
  } catch (const std::system_error&) {
    // Without the monitor the run goes on, unshown and not stoppable.
  }
  const int result = library.synth_trans(static_cast<int>(vector.size()), vector.data(),
                                         rotation, 0, job.highQualityFlag);
  state.done.store(true);
  if (monitor.joinable()) monitor.join();
  library.setposition_callback(nullptr, nullptr);
  return result;
}

}  // namespace

VideoConversionOutcome ConvertVideo(const std::string& sourcePath, const std::string& outputPath,
                                    int rotation, int qualityIndex, int startPercent,
                                    int endPercent, std::string& message) {
  const conversion::ConversionLibrary library = conversion::LoadConversionLibrary();
  if (!library.CanConvert()) {
    message = std::string("the conversion library ") + conversion::kConversionLibraryName +
              " cannot be loaded";
    return VideoConversionOutcome::kFailed;
  }
  const std::int64_t lengthMs = QueryMediaLengthMs(sourcePath);
  if (lengthMs <= 0) {
    message = "the length of the video cannot be read";
    return VideoConversionOutcome::kFailed;
  }
  const VideoJobArguments job = BuildVideoJobArguments(
      qualityIndex, TrimTimesOf(startPercent, endPercent, lengthMs), sourcePath, outputPath);
  InterruptScope interrupt;
  const int result = RunLibrary(library, job, rotation);
  if (interruptRequested.load()) {
    // As the converter window does after Stop: the library leaves nothing
    // behind, but whatever is found under the name (chosen free) goes.
    ::unlink(outputPath.c_str());
    message = "stopped";
    return VideoConversionOutcome::kStopped;
  }
  if (result != 0) {
    message = FailureText(result);
    return VideoConversionOutcome::kFailed;
  }
  return VideoConversionOutcome::kConverted;
}
