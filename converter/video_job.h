#pragma once
// The converter's video job, without widgets: a worker thread
// (VideoJobThread) that runs one job at a time inside the conversion
// library. The converter window and nivaro-convert both own one.
//
// Threads: the owner's thread posts, stops and reads the progress; the
// worker names the output, runs synth_trans and reports; the library's own
// thread reports progress; a stopper thread repeats a stop until the
// library has returned.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "converter/progress_estimate.h"
#include "converter/video_job_arguments.h"
#include "libconvert/conversion_binding.h"
#include "platform/auto_reset_event.h"
#include "stitch/view_rotation.h"
#include "stitch/calibration_reader.h"

// What a job converts, copied when it is posted: later changes of the
// owner's settings or of the preview's range do not reach a posted job.
struct VideoJobInputs {
  std::string sourcePath;       // narrow (UTF-8), as the library takes it
  std::string outputDirectory;  // ends with '/'; empty: the current directory
  int quality = 1;              // 0 Low, 1 Medium, anything else High
  int rotation = 0;             // degrees the camera was held: 0, 90, 180, 270
  int startPercent = 0;         // the trimmed range in whole percent, 0..100
  int endPercent = 100;
  std::int64_t lengthMs = 0;    // the video's length
  std::int64_t leadMs = 0;      // of lengthMs, before the first frame (a late start)
  // The source's calibration as the converter's check read it, handed to
  // the library so that it does not decipher the block again; camera type
  // 0: none, the library reads the block itself.
  stitch::CameraCalibration calibration{};
  stitch::ViewAngles orient{};  // the panorama's turn after the rotation (all zero: none)
};

enum class VideoJobEnd { kConverted, kFailed, kStopped };

struct VideoJobOutcome {
  VideoJobEnd end = VideoJobEnd::kFailed;
  // synth_trans's result; CONVERT_ERR_STOPPED for a job stopped before the
  // library ran, CONVERT_ERR_OUTPUT_CREATE when no output name was free.
  int result = CONVERT_OK;
  std::string outputPath;  // the output chosen for the job; complete when converted
  std::string message;     // empty when converted, "stopped", or the failure's text
  int systemError = 0;     // the system's reason of a failed write (errno), else 0
};

// How the owner hears of its job. Both calls come on the worker thread: a
// window hands them on to its own thread (and must not wait for it there),
// the command line just waits. A job cancelled by a closing owner
// (CancelForClose, destruction) reports nothing.
class VideoJobObserver {
 public:
  virtual ~VideoJobObserver() = default;
  // The output is named and the library is about to run.
  virtual void OnVideoJobStarted(const std::string& /*outputPath*/) {}
  virtual void OnVideoJobFinished(const VideoJobOutcome& outcome) = 0;
};

// The converter's text for a failed library result: "Failed to create
// output file." for CONVERT_ERR_OUTPUT_CREATE, "Failed to convert(errno=N)."
// for any other N, naming the damage for CONVERT_ERR_INPUT_READ
// ("Failed to convert(errno=-1011): the video is damaged or incomplete").
std::string VideoJobFailureText(int result);

class VideoJob {
 public:
  // The library's entry points are copied; observer must outlive the job.
  VideoJob(const conversion::ConversionLibrary& library, VideoJobObserver& observer);
  // Cancels a job in progress as CancelForClose does, then ends the threads.
  ~VideoJob();
  VideoJob(const VideoJob&) = delete;
  VideoJob& operator=(const VideoJob&) = delete;

  // Takes the snapshot of inputs and wakes the worker. False, with nothing
  // posted, while a job is pending or running, after CancelForClose, or
  // when the library lacks an entry point.
  bool Post(const VideoJobInputs& inputs);
  // Stops the pending or running job; returns at once. The stop is
  // repeated until the library has returned, so one that comes before the
  // library has registered its run is not lost. The job then ends as
  // stopped (unless the run had already succeeded) and an output the
  // library left behind is removed. Nothing happens when no job runs.
  void Stop();
  // For an owner that is closing: stops the job, waits until it has ended
  // and its output is gone, and makes sure the observer hears nothing more.
  void CancelForClose();

  // A job is posted or running.
  bool IsBusy() const;
  // The library's latest progress in percent: 0 when a job starts, 100
  // after a converted one, 0 after any other end.
  float Progress() const { return progress_.load(); }
  // The owner's once-a-second tick: the estimated seconds left
  // (ProgressEstimate) at the current progress.
  int UpdateSecondsLeft();

  // For tests that must see a job partway, on a machine of any speed: the
  // next report between 0 and 100 percent is taken and then held, and with
  // it the library's run (which waits while its progress callback runs),
  // until ReleaseProgress, a stop or the owner's closing.
  void HoldProgress();
  void ReleaseProgress();
  // A report is being held; Progress() is its value.
  bool ProgressHeld() const;

 private:
  void VideoJobThread();
  void StopThread();
  VideoJobOutcome RunJob(const VideoJobInputs& inputs);
  // The library's result; its errno in systemError.
  int RunLibrary(const VideoJobArguments& arguments, const VideoJobInputs& inputs,
                 int& systemError);
  void EndJob(VideoJobOutcome& outcome);
  void Report(const VideoJobOutcome& outcome);
  static void OnConvertProgress(float percent, void* user);
  void TakeProgress(float percent);

  const conversion::ConversionLibrary library_;
  VideoJobObserver& observer_;
  platform::AutoResetEvent jobEvent_;

  // The handshake between the owner, the worker and the stopper.
  mutable std::mutex lock_;
  std::condition_variable changed_;
  VideoJobInputs pending_;
  bool posted_ = false;       // pending_ waits for the worker
  bool busy_ = false;         // the worker runs a job
  bool inLibrary_ = false;    // ... and is inside synth_trans
  bool reporting_ = false;    // ... or telling the observer of its end
  bool userStopped_ = false;  // the owner stopped the job
  bool closing_ = false;      // the owner closes: no more observer calls
  bool exit_ = false;         // the threads end
  bool holdNext_ = false;     // HoldProgress: hold the next partial report
  bool holding_ = false;      // ... which the library's thread waits in

  std::atomic<float> progress_{0.0f};  // written by the library's thread
  std::mutex estimateLock_;
  ProgressEstimate estimate_;

  std::thread worker_;
  std::thread stopper_;
};
