// The converter's video job on the real conversion library: a stop holds
// until the library has returned (also one that comes before the library
// has registered its run), only a stopped run's output is removed, results
// read in the converter's words, and the job runs what was posted.
#include "converter/video_job.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "libconvert/convert_test_support.h"
#include "libconvert/numbered_frames.h"
#include "mediainfo/media_length.h"
#include "stitch/panorama_source.h"
#include "support/process_holdings.h"

namespace {

using namespace convert_test;

// The real library behind a gate, so a test can hold a run at the door of
// synth_trans, see the vector the job passed, and make the library behave
// as a closed one may (leave its partial output when stopped, find its
// output name taken during the run).
namespace gate {

std::atomic<bool> hold{false};    // synth_trans waits for a stop before entering
std::atomic<bool> entered{false};
// Counts the stops the job sends through the gate. The first one also opens the door for a held
// run, and the tests read the number afterwards to see whether a stop was sent or repeated.
std::atomic<int> stops{0};
std::atomic<bool> leavePartialOutput{false};
// Guards arguments and intruder, which the test and the running job both touch. The flags around
// it are atomics and are read without it.
std::mutex lock;
std::vector<std::string> arguments;
std::string intruder;  // written under the output's name at the first progress
std::atomic<convert_progress_callback> callback{nullptr};
std::atomic<void*> callbackUser{nullptr};

// A stop count left from an earlier run would let the next held run straight through, so this must
// run before each use of hold. The callback pair stays as it is; SetPositionCallback replaces it.
void Reset() {
  hold = false;
  entered = false;
  stops = 0;
  leavePartialOutput = false;
  std::lock_guard guard(lock);
  arguments.clear();
  intruder.clear();
}

// Stands between the library and the job's own callback. A report of 0 percent does not trigger
// the intruder, and clearing the text makes the write happen once. The lock is released before the
// report is passed on, so the job's callback runs without it.
void OnProgress(float percent, void* /*user*/) {
  std::string output;
  {
    std::lock_guard guard(lock);
    if (percent > 0.0f && !intruder.empty()) {
      output = arguments.back();
      write_bytes(output, Bytes(intruder.begin(), intruder.end()));
      intruder.clear();
    }
  }
  if (const convert_progress_callback to = callback.load()) to(percent, callbackUser.load());
}

// Keeps the job's callback and user pointer here and gives the library OnProgress in their place.
// Both are stored before the library learns of OnProgress, so its first report finds them. A null
// callback is passed on as null, which takes OnProgress out again.
void SetPositionCallback(convert_progress_callback to, void* user) {
  callback = to;
  callbackUser = user;
  library().setposition_callback(to != nullptr ? OnProgress : nullptr, nullptr);
}

// Counts before forwarding. While a run is still held at the door the forwarded stop has no run to
// act on, yet the count lets that run enter the library.
void StopTranscoding() {
  ++stops;
  library().stop_transcoding();
}

int SynthTrans(int argc, char** argv, int rotation, int reserved, int highQuality) {
  {
    // The strings are copied because argv belongs to the caller. The lock must end with this
    // block: OnProgress takes the same mutex during the run and would block if it were still held.
    std::lock_guard guard(lock);
    arguments.assign(argv, argv + argc);
  }
  // Set only after the arguments are stored, so a test that has seen entered can rely on them.
  entered = true;
  // Bounds the wait, so a job that sends no stop ends in a failed expectation after 30 seconds and
  // not in a hang.
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (hold && stops == 0 && std::chrono::steady_clock::now() < giveUp)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const int result = library().synth_trans(argc, argv, rotation, reserved, highQuality);
  // Written after the real library has returned, so its own cleanup cannot remove these bytes;
  // whatever removes them has to be the job. The last argument is the output path.
  if (result == CONVERT_ERR_STOPPED && leavePartialOutput)
    write_bytes(argv[argc - 1], Bytes{'p', 'a', 'r', 't'});
  return result;
}

// Works on a copy of the function table: three entries lead through the gate, the others still
// point straight into the library.
conversion::ConversionLibrary Library() {
  conversion::ConversionLibrary gated = library();
  gated.synth_trans = SynthTrans;
  gated.stop_transcoding = StopTranscoding;
  gated.setposition_callback = SetPositionCallback;
  return gated;
}

std::vector<std::string> Arguments() {
  std::lock_guard guard(lock);
  return arguments;
}

}  // namespace gate

// The owner: keeps what the job reports and lets the test wait for it.
class Owner : public VideoJobObserver {
 public:
  // Runs inside the job's start report, after the path is stored and with lock_ released, so it
  // may call Started(). Set it before Post.
  std::function<void()> onStarted;

  void OnVideoJobStarted(const std::string& outputPath) override {
    {
      std::lock_guard guard(lock_);
      started_ = outputPath;
    }
    if (onStarted) onStarted();
  }
  void OnVideoJobFinished(const VideoJobOutcome& outcome) override {
    {
      std::lock_guard guard(lock_);
      outcome_ = outcome;
    }
    ended_.notify_all();
  }
  // Takes the outcome out, so the same owner can wait for a second job without seeing the first
  // one's result. An outcome that came before the call is returned at once. After 120 seconds
  // without one the test is marked failed and a default outcome comes back.
  VideoJobOutcome WaitForOutcome() {
    std::unique_lock guard(lock_);
    const bool ended =
        ended_.wait_for(guard, std::chrono::seconds(120), [this] { return outcome_.has_value(); });
    EXPECT_TRUE(ended) << "the job ended";
    VideoJobOutcome outcome = outcome_.value_or(VideoJobOutcome{});
    outcome_.reset();
    return outcome;
  }
  std::string Started() {
    std::lock_guard guard(lock_);
    return started_;
  }
  // True only while an outcome has arrived that WaitForOutcome has not yet taken.
  bool Reported() {
    std::lock_guard guard(lock_);
    return outcome_.has_value();
  }

 private:
  std::mutex lock_;
  std::condition_variable ended_;
  std::optional<VideoJobOutcome> outcome_;
  std::string started_;
};

class VideoJobTest : public testing::Test {
 protected:
  void SetUp() override {
    gate::Reset();
    ASSERT_TRUE(library().CanConvert());
  }
  // Selects the whole length: the 100 is the end percentage, which a test lowers for a partial
  // range. The directory is passed with its trailing slash.
  VideoJobInputs Inputs(const std::string& source, int quality, std::int64_t lengthMs) const {
    return {media(source), folder_.path() + "/", quality, 0, 0, 100, lengthMs};
  }
  OutputFolder folder_;
  Owner owner_;
};

TEST_F(VideoJobTest, ASuccessLeavesTheCompleteFileUnderTheNextFreeName) {
  VideoJob job(gate::Library(), owner_);
  const VideoJobInputs inputs = Inputs("dual_640x320.mp4", 0, 2000);
  // The inputs stay the same and the first file stays in the folder, so the second run has to move
  // on from _0 to _1.
  for (const char* name : {"dual_640x320_Nivaro360_0.mp4", "dual_640x320_Nivaro360_1.mp4"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(job.Post(inputs));
    const VideoJobOutcome outcome = owner_.WaitForOutcome();
    EXPECT_EQ(outcome.end, VideoJobEnd::kConverted) << outcome.message;
    EXPECT_EQ(outcome.result, CONVERT_OK);
    EXPECT_EQ(outcome.outputPath, folder_.file(name));
    EXPECT_EQ(owner_.Started(), outcome.outputPath);
    EXPECT_EQ(outcome.message, "");
    EXPECT_EQ(job.Progress(), 100.0f);
    EXPECT_EQ(probe_stream(outcome.outputPath, "v:0").at("codec_name"), "h264");
  }
  EXPECT_EQ(folder_.entries().size(), 2u);
}

TEST_F(VideoJobTest, FailedRunsReadInTheConvertersWords) {
  struct Case {
    const char* source;
    std::string outputDirectory;
    int result;
    int systemError;  // the library's errno, named in the message
    const char* message;
  };
  const Case cases[] = {
      {"plain_320x160.mp4", folder_.path() + "/", CONVERT_ERR_NOT_CAMERA_FILE, 0,
       "Failed to convert(errno=-1003)."},
      {"dual_640x320.mp4", folder_.file("missing") + "/", CONVERT_ERR_OUTPUT_CREATE, ENOENT,
       "Failed to create output file: No such file or directory"},
  };
  VideoJob job(gate::Library(), owner_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    VideoJobInputs inputs = Inputs(c.source, 1, 1000);
    inputs.outputDirectory = c.outputDirectory;
    ASSERT_TRUE(job.Post(inputs));
    const VideoJobOutcome outcome = owner_.WaitForOutcome();
    EXPECT_EQ(outcome.end, VideoJobEnd::kFailed);
    EXPECT_EQ(outcome.result, c.result);
    EXPECT_EQ(outcome.systemError, c.systemError);
    EXPECT_EQ(outcome.message, c.message);
    EXPECT_EQ(job.Progress(), 0.0f);
  }
  EXPECT_TRUE(folder_.entries().empty());
  EXPECT_EQ(VideoJobFailureText(CONVERT_ERR_WRITE), "Failed to convert(errno=-1008).");
  // A source that ends early is named as the fault.
  EXPECT_EQ(VideoJobFailureText(CONVERT_ERR_INPUT_READ),
            "Failed to convert(errno=-1011): the video is damaged or incomplete");
}

TEST_F(VideoJobTest, AStopBeforeTheLibraryRegisteredItsRunStillStops) {
  VideoJob job(gate::Library(), owner_);
  // The run waits at the library's door until the job's first stop has
  // come: that stop finds no run to stop.
  gate::hold = true;
  ASSERT_TRUE(job.Post(Inputs("dual_still_1280x640.mp4", 2, 3000)));
  while (!gate::entered) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  job.Stop();
  const VideoJobOutcome outcome = owner_.WaitForOutcome();
  EXPECT_EQ(outcome.end, VideoJobEnd::kStopped);
  EXPECT_EQ(outcome.result, CONVERT_ERR_STOPPED) << "the library's run was stopped";
  EXPECT_EQ(outcome.message, "stopped");
  // The test calls Stop once. That stop opens the gate but finds no run, so the one that ended the
  // run must have come from the job itself.
  EXPECT_GE(gate::stops.load(), 2) << "the stop was repeated";
  EXPECT_TRUE(folder_.entries().empty());
  EXPECT_FALSE(job.IsBusy());
}

TEST_F(VideoJobTest, AStopRemovesTheOutputALibraryLeftBehind) {
  VideoJob job(gate::Library(), owner_);
  gate::leavePartialOutput = true;
  gate::hold = true;
  ASSERT_TRUE(job.Post(Inputs("dual_still_1280x640.mp4", 2, 3000)));
  while (!gate::entered) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  job.Stop();
  const VideoJobOutcome outcome = owner_.WaitForOutcome();
  EXPECT_EQ(outcome.end, VideoJobEnd::kStopped);
  EXPECT_EQ(outcome.outputPath, folder_.file("dual_still_1280x640_Nivaro360_0.mp4"));
  EXPECT_TRUE(folder_.entries().empty()) << "the partial output is gone";
}

TEST_F(VideoJobTest, AStopRightAfterPostingStops) {
  VideoJob job(gate::Library(), owner_);
  ASSERT_TRUE(job.Post(Inputs("dual_still_1280x640.mp4", 2, 3000)));
  EXPECT_TRUE(job.IsBusy());
  EXPECT_FALSE(job.Post(Inputs("dual_640x320.mp4", 0, 2000))) << "one job at a time";
  job.Stop();
  const VideoJobOutcome outcome = owner_.WaitForOutcome();
  EXPECT_EQ(outcome.end, VideoJobEnd::kStopped);
  EXPECT_EQ(outcome.result, CONVERT_ERR_STOPPED);
  EXPECT_TRUE(folder_.entries().empty());
  job.Stop();  // nothing runs: harmless
  EXPECT_FALSE(job.IsBusy());
}

// A test on a machine of any speed can see a job partway: a held report
// holds the library's run, which neither finishes nor commits its output
// until the hold ends; a stop ends the hold and stops the run.
TEST_F(VideoJobTest, AHeldProgressReportHoldsTheJobPartway) {
  VideoJob job(library(), owner_);
  const auto waitUntilHeld = [&] {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!job.ProgressHeld() && std::chrono::steady_clock::now() < giveUp)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return job.ProgressHeld();
  };
  const auto partial = [&] {
    const std::vector<std::string> names = folder_.entries();
    return std::count_if(names.begin(), names.end(), [](const std::string& name) {
      return name.find(".part-") != std::string::npos;
    });
  };
  for (const bool stop : {false, true}) {
    SCOPED_TRACE(stop ? "stopped while held" : "released");
    job.HoldProgress();
    ASSERT_TRUE(job.Post(Inputs("dual_640x320.mp4", 0, 2000)));
    ASSERT_TRUE(waitUntilHeld());
    EXPECT_GT(job.Progress(), 0.0f);
    EXPECT_LT(job.Progress(), 99.0f) << "the video is still being written";
    EXPECT_TRUE(job.IsBusy());
    EXPECT_EQ(partial(), 1) << "the output is not finished";
    EXPECT_FALSE(owner_.Reported());
    if (stop)
      job.Stop();
    else
      job.ReleaseProgress();
    const VideoJobOutcome outcome = owner_.WaitForOutcome();
    if (stop) {
      EXPECT_EQ(outcome.end, VideoJobEnd::kStopped) << "a held run cannot have finished";
      EXPECT_EQ(folder_.entries().size(), 1u) << "the first job's output alone";
    } else {
      EXPECT_EQ(outcome.end, VideoJobEnd::kConverted) << outcome.message;
      EXPECT_EQ(job.Progress(), 100.0f);
    }
    EXPECT_FALSE(job.ProgressHeld());
  }
}

TEST_F(VideoJobTest, AFileThatTakesTheOutputNameIsLeftAlone) {
  struct Case {
    const char* folder;
    bool duringRun;  // else just after the job named its output
    int result;
    const char* message;
  };
  // In the first case the file appears between the naming and the library's creation of the
  // output, so creation fails. In the second it appears at the first progress above 0, and the run
  // fails with a write error.
  for (const Case& c : {Case{"after-naming", false, CONVERT_ERR_OUTPUT_CREATE,
                             "Failed to create output file."},
                        Case{"during-run", true, CONVERT_ERR_WRITE,
                             "Failed to convert(errno=-1008)."}}) {
    SCOPED_TRACE(c.folder);
    const fs::path folder = fs::path(folder_.path()) / c.folder;
    fs::create_directories(folder);
    const std::string output = (folder / "dual_still_1280x640_Nivaro360_0.mp4").string();
    Owner owner;
    VideoJob job(gate::Library(), owner);
    VideoJobInputs inputs = Inputs("dual_still_1280x640.mp4", 1, 3000);
    inputs.outputDirectory = folder.string() + "/";
    if (c.duringRun) {
      std::lock_guard guard(gate::lock);
      gate::intruder = "theirs";
    } else {
      owner.onStarted = [&] { write_bytes(output, Bytes{'t', 'h', 'e', 'i', 'r', 's'}); };
    }
    ASSERT_TRUE(job.Post(inputs));
    const VideoJobOutcome outcome = owner.WaitForOutcome();
    EXPECT_EQ(outcome.end, VideoJobEnd::kFailed);
    EXPECT_EQ(outcome.result, c.result);
    EXPECT_EQ(outcome.message, c.message);
    EXPECT_EQ(testing_support::read_text(output), "theirs");
    // The folder listing must hold just the other file, so the failed run's own working files are
    // gone too.
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(folder)) left.push_back(entry.path().filename());
    EXPECT_EQ(left, std::vector<std::string>{"dual_still_1280x640_Nivaro360_0.mp4"});
  }
}

TEST_F(VideoJobTest, RunsTheRangeAndSettingsOfThePostTime) {
  VideoJob job(gate::Library(), owner_);
  VideoJobInputs inputs = Inputs("dual_640x320.mp4", 0, 2000);
  inputs.endPercent = 50;
  // The user moves the range and picks another quality just as the job
  // starts: the running job keeps what was posted.
  owner_.onStarted = [&] {
    inputs.startPercent = 50;
    inputs.endPercent = 100;
    inputs.quality = 2;
  };
  ASSERT_TRUE(job.Post(inputs));
  const VideoJobOutcome outcome = owner_.WaitForOutcome();
  ASSERT_EQ(outcome.end, VideoJobEnd::kConverted) << outcome.message;
  const std::vector<std::string> arguments = gate::Arguments();
  ASSERT_GE(arguments.size(), 12u);
  // The changed range, 50 to 100 percent, would also last 1 s, so the duration alone cannot tell
  // the two apart. The start can: it would be 1 s in, not 0.
  EXPECT_EQ(arguments[3], "00:00:00") << "start";
  EXPECT_EQ(arguments[7], "00:00:01") << "duration: half of 2 s";
  EXPECT_EQ(arguments[9], "4096k") << "the Low column";
  EXPECT_NEAR(probe_duration(outcome.outputPath), 1.0, 0.1);
}

// The converter window's range is on the preview's timeline, which shows a
// late video's wait before its first frame (6 s for a 4 s video that starts
// at 2 s): 50 to 100 percent is 3 s to 6 s there, frames 60 to 239.
TEST_F(VideoJobTest, ARangeOnAPlayersTimelineKeepsTheFramesShownThere) {
  VideoJob job(gate::Library(), owner_);
  const std::string source = "numbered_late_640x320.mp4";
  VideoJobInputs inputs = Inputs(source, 1, 6000);
  inputs.leadMs = mediainfo::QueryVideoLeadMs(media(source));
  inputs.startPercent = 50;
  ASSERT_TRUE(job.Post(inputs));
  const VideoJobOutcome outcome = owner_.WaitForOutcome();
  ASSERT_EQ(outcome.end, VideoJobEnd::kConverted) << outcome.message;
  EXPECT_EQ(frame_numbers(outcome.outputPath), frames_from(60, kNumberedLastFrame));
}

TEST_F(VideoJobTest, AClosingOwnerStopsTheRunAndHearsNothing) {
  for (const bool destroyed : {false, true}) {
    SCOPED_TRACE(destroyed ? "the job destroyed" : "CancelForClose");
    // SetUp resets the gate once per test, not per pass. Without this the first pass's stops would
    // open the door for the second run at once.
    gate::Reset();
    Owner owner;
    {
      VideoJob job(gate::Library(), owner);
      gate::hold = true;
      ASSERT_TRUE(job.Post(Inputs("dual_still_1280x640.mp4", 2, 3000)));
      while (!gate::entered) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      if (!destroyed) {
        job.CancelForClose();
        EXPECT_FALSE(job.IsBusy()) << "the job has ended when CancelForClose returns";
        EXPECT_FALSE(job.Post(Inputs("dual_640x320.mp4", 0, 2000))) << "no more jobs";
      }
    }
    EXPECT_GE(gate::stops.load(), 1);
    // Checked after the job is destroyed, when it can no longer report.
    EXPECT_FALSE(owner.Reported());
    EXPECT_TRUE(folder_.entries().empty());
  }
}

// The library's threads end with each run, and its files are closed:
// after more jobs the owner holds no more descriptors or threads than
// after one.
TEST_F(VideoJobTest, JobAfterJobLeavesNoDescriptorsOrThreadsBehind) {
  VideoJob job(library(), owner_);
  const VideoJobInputs inputs = Inputs("dual_640x320.mp4", 0, 2000);
  const auto convertAndRemove = [&] {
    if (!job.Post(inputs)) return false;
    const VideoJobOutcome outcome = owner_.WaitForOutcome();
    return outcome.end == VideoJobEnd::kConverted && std::filesystem::remove(outcome.outputPath);
  };
  // The first run sets the baseline, so whatever the process loads or opens once and keeps is
  // already counted in it.
  ASSERT_TRUE(convertAndRemove());
  const testing_support::ProcessHoldings first = testing_support::ReadProcessHoldings();
  for (int run = 0; run < 2; ++run) ASSERT_TRUE(convertAndRemove()) << run;
  const testing_support::ProcessHoldings after = testing_support::ReadProcessHoldings();
  EXPECT_EQ(after.descriptors, first.descriptors);
  EXPECT_EQ(after.threads, first.threads);
}


// The calibration the converter's check read goes to the library with the
// job, so the library does not read the source's block: a copy whose
// block no reader finds converts. A library without the calibrated entry
// point is given the vector alone and reads the block itself.
TEST_F(VideoJobTest, TheCalibrationPostedReachesTheLibraryInsteadOfTheBlock) {
  std::filesystem::create_directory(folder_.file("source"));
  const std::string copy = folder_.file("source/camera.mp4");
  std::filesystem::copy_file(media("dual_640x320.mp4"), copy);
  VideoJobInputs inputs = Inputs("dual_640x320.mp4", 0, 2000);
  ASSERT_TRUE(stitch::read_camera_calibration(inputs.sourcePath.c_str(), stitch::CarrierKind::kMp4,
                                              inputs.calibration));
  ASSERT_TRUE(spoil_calibration_marker(copy));
  inputs.sourcePath = copy;
  inputs.endPercent = 25;
  {
    VideoJob job(gate::Library(), owner_);
    ASSERT_TRUE(job.Post(inputs));
    const VideoJobOutcome outcome = owner_.WaitForOutcome();
    EXPECT_EQ(outcome.end, VideoJobEnd::kConverted) << outcome.message;
    EXPECT_EQ(outcome.outputPath, folder_.file("camera_Nivaro360_0.mp4"));
    EXPECT_FALSE(gate::entered) << "synth_trans, which reads the block, was not called";
  }
  conversion::ConversionLibrary withoutCalibratedRun = gate::Library();
  withoutCalibratedRun.synth_trans_calibrated = nullptr;
  VideoJob job(withoutCalibratedRun, owner_);
  ASSERT_TRUE(job.Post(inputs));
  const VideoJobOutcome outcome = owner_.WaitForOutcome();
  EXPECT_EQ(outcome.end, VideoJobEnd::kFailed);
  EXPECT_EQ(outcome.result, CONVERT_ERR_NOT_CAMERA_FILE);
  EXPECT_TRUE(gate::entered);
}

}  // namespace
