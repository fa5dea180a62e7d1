// How a video job's progress and time left look to the user:
//   progress_bench [--quality low|medium|high] [--samples] VIDEO...
// Each video goes through ConvertOneFile (the converter's check, naming and
// video job, libconvert.so) into a temporary folder. A watch on the
// caller's thread reads the job's progress every 100 ms and runs the
// converter's time-left estimate (ProgressEstimate, through
// VideoJob::UpdateSecondsLeft) once a second on the steady clock, as the
// converter window's timer 2 does. Prints, per video:
// - the largest upward jump of Time Left between two once-a-second
//   updates, once an estimate is shown (seconds): a countdown that follows
//   the work never goes back up;
// - the longest stall: the longest time the progress stayed at one value
//   above 0 before the job ended (seconds, to 0.1 s), as the 99 % that
//   sits while the encoder drains and the file is finished;
// - the time to the first progress and the whole run.
// With --samples, also every once-a-second (time, progress, time left).
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "converter/convert_one_file.h"
#include "converter/video_job.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Sample {
  double seconds;  // since the job was posted
  float percent;
  int secondsLeft;
};

struct Figures {
  int largestJumpUp = 0;         // seconds
  double longestStall = 0;       // seconds
  float stallPercent = 0;        // the value it stalled at
  double firstProgress = -1;     // seconds until the progress left 0
  double total = 0;              // seconds until the job ended
};

class RecordingWatch : public VideoConversionWatch {
 public:
  void Begin() override {
    start_ = Clock::now();
    nextEstimate_ = start_ + std::chrono::seconds(1);
  }

  void Tick(VideoJob& job) override {
    const Clock::time_point now = Clock::now();
    Note(now, job.Progress());
    if (now >= nextEstimate_) {
      // A late tick does not shift the ones after it, as a timer's would not.
      while (nextEstimate_ <= now) nextEstimate_ += std::chrono::seconds(1);
      samples_.push_back({SecondsAt(now), job.Progress(), job.UpdateSecondsLeft()});
    }
  }

  void End(VideoJob& job) override {
    const Clock::time_point now = Clock::now();
    ended_ = SecondsAt(now);
    Note(now, job.Progress());
  }

  const std::vector<Sample>& samples() const { return samples_; }

  Figures Compute() const {
    Figures figures;
    figures.total = ended_;
    figures.firstProgress = firstProgress_;
    bool shown = false;
    for (std::size_t i = 0; i < samples_.size(); ++i) {
      if (shown && i > 0)
        figures.largestJumpUp =
            std::max(figures.largestJumpUp, samples_[i].secondsLeft - samples_[i - 1].secondsLeft);
      shown |= samples_[i].secondsLeft > 0;
    }
    for (const Stall& stall : stalls_) {
      if (stall.seconds > figures.longestStall) {
        figures.longestStall = stall.seconds;
        figures.stallPercent = stall.percent;
      }
    }
    return figures;
  }

 private:
  struct Stall {
    float percent;
    double seconds;
  };

  double SecondsAt(Clock::time_point at) const {
    return std::chrono::duration<double>(at - start_).count();
  }

  // Closes the stretch at the last value when the value changes.
  void Note(Clock::time_point now, float percent) {
    const double at = SecondsAt(now);
    if (percent == lastPercent_) return;
    if (lastPercent_ > 0.0f) stalls_.push_back({lastPercent_, at - since_});
    if (lastPercent_ == 0.0f && percent > 0.0f && firstProgress_ < 0) firstProgress_ = at;
    lastPercent_ = percent;
    since_ = at;
  }

  Clock::time_point start_;
  Clock::time_point nextEstimate_;
  std::vector<Sample> samples_;
  std::vector<Stall> stalls_;
  float lastPercent_ = 0.0f;
  double since_ = 0;
  double firstProgress_ = -1;
  double ended_ = 0;
};

int QualityIndex(const char* name) {
  if (std::strcmp(name, "low") == 0) return 0;
  if (std::strcmp(name, "medium") == 0) return 1;
  if (std::strcmp(name, "high") == 0) return 2;
  return -1;
}

const char* const kQualityNames[] = {"Low", "Medium", "High"};

}  // namespace

int main(int argc, char** argv) {
  int quality = 2;
  bool printSamples = false;
  std::vector<std::string> videos;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--quality") == 0 && i + 1 < argc) {
      quality = QualityIndex(argv[++i]);
    } else if (std::strcmp(argv[i], "--samples") == 0) {
      printSamples = true;
    } else {
      videos.emplace_back(argv[i]);
    }
  }
  if (quality < 0 || videos.empty()) {
    std::fprintf(stderr, "usage: progress_bench [--quality low|medium|high] [--samples] VIDEO...\n");
    return 2;
  }
  const fs::path folder = fs::temp_directory_path() / ("progress_bench." + std::to_string(getpid()));
  fs::create_directories(folder);
  std::printf("| video | quality | run (s) | first progress (s) | largest jump up of Time Left (s) "
              "| longest stall (s) | at (%%) |\n|---|---|---|---|---|---|---|\n");
  int status = 0;
  for (const std::string& video : videos) {
    ConversionRequest request;
    request.sourcePath = video;
    request.outputDirectory = folder.string() + "/";
    request.quality = quality;
    RecordingWatch watch;
    const ConversionOutcome outcome = ConvertOneFile(request, &watch);
    if (outcome.end != ConversionEnd::kConverted) {
      std::fprintf(stderr, "%s: %s\n", video.c_str(), outcome.message.c_str());
      status = 1;
      continue;
    }
    fs::remove(outcome.outputPath);
    if (printSamples) {
      for (const Sample& sample : watch.samples())
        std::fprintf(stderr, "%6.2f s  %6.2f %%  %3d s left\n", sample.seconds,
                     static_cast<double>(sample.percent), sample.secondsLeft);
    }
    const Figures figures = watch.Compute();
    std::printf("| %s | %s | %.1f | %.1f | %d | %.1f | %.2f |\n",
                fs::path(video).filename().c_str(), kQualityNames[quality], figures.total,
                figures.firstProgress, figures.largestJumpUp, figures.longestStall,
                static_cast<double>(figures.stallPercent));
    std::fflush(stdout);
  }
  fs::remove_all(folder);
  return status;
}
