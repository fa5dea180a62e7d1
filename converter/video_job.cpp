#include "converter/video_job.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <system_error>
#include <vector>

#include "converter/output_reservation.h"
#include "platform/files.h"
#include "platform/free_memory.h"
#include "platform/tick_count.h"

namespace {

// How often a stop is repeated while the library has not returned: a stop
// that comes before the library registers its run does nothing.
constexpr std::chrono::milliseconds kStopRepeat{50};

}  // namespace

std::string VideoJobFailureText(int result) {
  if (result == CONVERT_ERR_OUTPUT_CREATE) return "Failed to create output file.";
  char text[96];
  std::snprintf(text, sizeof text, "Failed to convert(errno=%d).", result);
  // The number alone would not tell the user that the source is at fault.
  if (result == CONVERT_ERR_INPUT_READ) {
    std::snprintf(text, sizeof text, "Failed to convert(errno=%d): the video is damaged or incomplete",
                  result);
  }
  return text;
}

VideoJob::VideoJob(const conversion::ConversionLibrary& library, VideoJobObserver& observer)
    : library_(library), observer_(observer) {
  // Without a worker nothing can be posted; without the stopper a stop is
  // made once, as the library itself offers.
  try {
    worker_ = std::thread(&VideoJob::VideoJobThread, this);
    stopper_ = std::thread(&VideoJob::StopThread, this);
  } catch (const std::system_error&) {
  }
}

VideoJob::~VideoJob() {
  if (worker_.joinable()) {
    CancelForClose();
    {
      std::lock_guard guard(lock_);
      exit_ = true;
    }
    jobEvent_.Set();
    worker_.join();
  }
  {
    std::lock_guard guard(lock_);
    exit_ = true;
  }
  changed_.notify_all();
  if (stopper_.joinable()) stopper_.join();
}

bool VideoJob::Post(const VideoJobInputs& inputs) {
  if (!library_.CanConvert() || !worker_.joinable()) return false;
  {
    std::lock_guard guard(lock_);
    if (posted_ || busy_ || closing_) return false;
    pending_ = inputs;
    posted_ = true;
    userStopped_ = false;
  }
  progress_.store(0.0f);
  jobEvent_.Set();
  return true;
}

void VideoJob::Stop() {
  bool inLibrary = false;
  {
    std::lock_guard guard(lock_);
    if (!posted_ && !busy_) return;
    userStopped_ = true;
    inLibrary = inLibrary_;
  }
  changed_.notify_all();
  if (inLibrary) library_.stop_transcoding();
}

void VideoJob::CancelForClose() {
  std::unique_lock guard(lock_);
  closing_ = true;
  if (posted_ || busy_) userStopped_ = true;
  const bool inLibrary = inLibrary_;
  guard.unlock();
  changed_.notify_all();
  if (inLibrary) library_.stop_transcoding();
  guard.lock();
  changed_.wait(guard, [this] { return !posted_ && !busy_ && !reporting_; });
}

bool VideoJob::IsBusy() const {
  std::lock_guard guard(lock_);
  return posted_ || busy_;
}

int VideoJob::UpdateSecondsLeft() {
  std::lock_guard guard(estimateLock_);
  return estimate_.Update(progress_.load(), platform::TickCount());
}

void VideoJob::VideoJobThread() {
  for (;;) {
    jobEvent_.Wait();
    VideoJobInputs inputs;
    {
      std::lock_guard guard(lock_);
      if (exit_) return;
      if (!posted_) continue;
      inputs = std::move(pending_);
      posted_ = false;
      busy_ = true;
    }
    const VideoJobOutcome outcome = RunJob(inputs);
    // The library's threads have ended; what they freed would otherwise
    // stay resident in their heaps while the owner lives on.
    platform::ReturnFreeMemory();
    Report(outcome);
  }
}

VideoJobOutcome VideoJob::RunJob(const VideoJobInputs& inputs) {
  VideoJobOutcome outcome;
  // Held until the job has ended, so a converter beside this one moves on
  // to the next name.
  const OutputReservation reservation =
      OutputReservation::Reserve(inputs.outputDirectory, inputs.sourcePath, OutputKind::kVideo);
  outcome.outputPath = reservation.path();
  if (outcome.outputPath.empty()) {
    outcome.result = CONVERT_ERR_OUTPUT_CREATE;
    outcome.message = "no free output name in the output directory";
    progress_.store(0.0f);
    return outcome;
  }
  bool closing = false;
  {
    std::lock_guard guard(lock_);
    closing = closing_;
  }
  // A closing owner waits in CancelForClose while the job is busy, so it is
  // still there if it began closing just now.
  if (!closing) observer_.OnVideoJobStarted(outcome.outputPath);
  const VideoJobArguments arguments = BuildVideoJobArguments(
      inputs.quality,
      TrimTimesOf(inputs.startPercent, inputs.endPercent, inputs.lengthMs, inputs.leadMs),
      inputs.sourcePath, outcome.outputPath, inputs.orient);
  progress_.store(0.0f);
  {
    std::lock_guard guard(estimateLock_);
    estimate_.Restart(platform::TickCount());
  }
  outcome.result = RunLibrary(arguments, inputs, outcome.systemError);
  EndJob(outcome);
  return outcome;
}

int VideoJob::RunLibrary(const VideoJobArguments& arguments, const VideoJobInputs& inputs,
                         int& systemError) {
  // The library takes the vector as char**.
  std::vector<std::string> copies = arguments.arguments;
  std::vector<char*> vector;
  for (std::string& argument : copies) vector.push_back(argument.data());
  const conversion::CalibrationArgument calibration(inputs.calibration);
  {
    std::lock_guard guard(lock_);
    if (userStopped_) return CONVERT_ERR_STOPPED;
    inLibrary_ = true;
  }
  changed_.notify_all();
  library_.setposition_callback(&VideoJob::OnConvertProgress, this);
  const int result = library_.Convert(static_cast<int>(vector.size()), vector.data(),
                                      inputs.rotation, arguments.highQualityFlag, calibration);
  const int error = errno;  // before anything else may change it
  systemError = result == CONVERT_ERR_WRITE || result == CONVERT_ERR_OUTPUT_CREATE ? error : 0;
  library_.setposition_callback(nullptr, nullptr);
  {
    std::lock_guard guard(lock_);
    inLibrary_ = false;
  }
  changed_.notify_all();
  return result;
}

void VideoJob::EndJob(VideoJobOutcome& outcome) {
  bool stopped = false;
  {
    std::lock_guard guard(lock_);
    stopped = userStopped_;
  }
  // A run that succeeded before the stop reached it keeps its output.
  if (outcome.result == CONVERT_OK) {
    progress_.store(100.0f);
    outcome.end = VideoJobEnd::kConverted;
    return;
  }
  progress_.store(0.0f);
  if (!stopped) {
    // A failed run's output name stays as the library left it: what is
    // there now may be another program's file.
    outcome.end = VideoJobEnd::kFailed;
    outcome.message = platform::WithSystemReason(VideoJobFailureText(outcome.result),
                                                 outcome.systemError);
    return;
  }
  // A library may leave its partial output behind when stopped.
  if (platform::PathExists(outcome.outputPath)) {
    int error = 0;
    platform::RemoveFile(outcome.outputPath, &error);
    std::fprintf(stderr, "ret=%d\n", error);
  }
  outcome.end = VideoJobEnd::kStopped;
  outcome.message = "stopped";
}

void VideoJob::Report(const VideoJobOutcome& outcome) {
  bool report = false;
  {
    std::lock_guard guard(lock_);
    busy_ = false;
    userStopped_ = false;
    report = reporting_ = !closing_;
  }
  changed_.notify_all();
  if (!report) return;
  observer_.OnVideoJobFinished(outcome);
  {
    std::lock_guard guard(lock_);
    reporting_ = false;
  }
  changed_.notify_all();
}

void VideoJob::StopThread() {
  std::unique_lock guard(lock_);
  for (;;) {
    changed_.wait(guard, [this] { return (exit_ && !inLibrary_) || (userStopped_ && inLibrary_); });
    if (!inLibrary_) return;
    guard.unlock();
    library_.stop_transcoding();
    guard.lock();
    changed_.wait_for(guard, kStopRepeat, [this] { return !inLibrary_; });
  }
}

void VideoJob::HoldProgress() {
  std::lock_guard guard(lock_);
  holdNext_ = true;
}

void VideoJob::ReleaseProgress() {
  {
    std::lock_guard guard(lock_);
    holdNext_ = false;
    holding_ = false;
  }
  changed_.notify_all();
}

bool VideoJob::ProgressHeld() const {
  std::lock_guard guard(lock_);
  return holding_;
}

void VideoJob::OnConvertProgress(float percent, void* user) {
  static_cast<VideoJob*>(user)->TakeProgress(percent);
}

void VideoJob::TakeProgress(float percent) {
  progress_.store(percent);
  std::unique_lock guard(lock_);
  if (!holdNext_ || percent <= 0.0f || percent >= 100.0f) return;
  holdNext_ = false;
  holding_ = true;
  changed_.notify_all();
  changed_.wait(guard, [this] { return !holding_ || userStopped_ || closing_ || exit_; });
  holding_ = false;
}
