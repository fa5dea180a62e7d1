#include "converter/convert_one_file.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

#include "converter/output_reservation.h"
#include "converter/source_check.h"
#include "converter/video_job.h"
#include "libconvert/conversion_binding.h"
#include "mediainfo/media_info.h"
#include "mediainfo/media_length.h"
#include "platform/files.h"
#include "stitch/photo_job.h"
#include "stitch/still_image_file.h"

namespace {

constexpr char kNoFreeName[] = "no free output name in the output directory";

ConversionOutcome Failed(std::string message) {
  return {ConversionEnd::kFailed, std::string(), std::move(message)};
}

// Keeps the job's outcome for the thread that waits for it.
class OutcomeWaiter : public VideoJobObserver {
 public:
  // Called on the job's worker thread. The lock is released before the notification, so the woken
  // thread need not wait for it again.
  void OnVideoJobFinished(const VideoJobOutcome& outcome) override {
    {
      std::lock_guard guard(lock_);
      outcome_ = outcome;
    }
    ended_.notify_all();
  }
  // The outcome, or nothing when the job is still running after period.
  std::optional<VideoJobOutcome> WaitFor(std::chrono::milliseconds period) {
    std::unique_lock guard(lock_);
    // The predicate is tested before sleeping too, so an outcome stored before this call is
    // returned at once, and a spurious wake-up does not end the wait early.
    ended_.wait_for(guard, period, [this] { return outcome_.has_value(); });
    return outcome_;
  }

 private:
  std::mutex lock_;
  std::condition_variable ended_;
  std::optional<VideoJobOutcome> outcome_;
};

ConversionOutcome OutcomeOf(const VideoJobOutcome& job) {
  switch (job.end) {
    case VideoJobEnd::kConverted: return {ConversionEnd::kConverted, job.outputPath, std::string()};
    case VideoJobEnd::kStopped: return {ConversionEnd::kStopped, std::string(), job.message};
    // Leaves the switch so that a failed job and a value outside the enumerators share the return
    // below.
    case VideoJobEnd::kFailed: break;
  }
  return Failed(job.message);
}

// Call this only after Post has accepted the job: the loop has no time limit and ends only with a
// reported outcome. Tick runs on the calling thread after each full period without one, so a job
// that ends within the first period gets no Tick.
VideoJobOutcome RunVideoJob(VideoJob& job, OutcomeWaiter& waiter, VideoConversionWatch* watch) {
  const std::chrono::milliseconds period{kVideoWatchPeriodMs};
  for (;;) {
    if (std::optional<VideoJobOutcome> outcome = waiter.WaitFor(period)) return *outcome;
    if (watch != nullptr) watch->Tick(job);
  }
}

// calibration is the one the check read, so the library need not read it.
ConversionOutcome ConvertVideo(const ConversionRequest& request, VideoConversionWatch* watch,
                               const stitch::CameraCalibration& calibration) {
  const conversion::ConversionLibrary library = conversion::LoadConversionLibrary();
  if (!library.CanConvert())
    return Failed(std::string("the conversion library ") + conversion::kConversionLibraryName +
                  " cannot be loaded");
  const std::int64_t lengthMs = mediainfo::QueryMediaLengthMs(request.sourcePath);
  if (lengthMs <= 0) return Failed("the length of the video cannot be read");
  VideoJobInputs inputs{request.sourcePath, request.outputDirectory, request.quality,
                        request.rotation,   request.startPercent,    request.endPercent,
                        lengthMs};
  inputs.calibration = calibration;
  inputs.orient = request.orient;
  // The waiter outlives the job, whose worker reports to it.
  OutcomeWaiter waiter;
  VideoJob job(library, waiter);
  if (watch != nullptr) watch->Begin();
  std::optional<VideoJobOutcome> outcome;
  if (job.Post(inputs)) outcome = RunVideoJob(job, waiter, watch);
  if (watch != nullptr) watch->End(job);
  if (!outcome) return Failed("the video job cannot be started");
  return OutcomeOf(*outcome);
}

}  // namespace

ConversionOutcome ConvertOneFile(const ConversionRequest& request, VideoConversionWatch* watch) {
  // A file that cannot be read is no question of cameras: the system says why.
  if (const std::string problem = platform::ReadProblem(request.sourcePath); !problem.empty())
    return {ConversionEnd::kRefused, std::string(), problem};
  const bool photo = stitch::IsStillImageFile(request.sourcePath);
  // Without MediaInfo a video's size and length are unknown; a photo's
  // size is in its own header.
  const bool withMediaInfo = mediainfo::LoadMediaInfo() >= 0;
  if (!withMediaInfo && !photo)
    return Failed(std::string("the media information library ") + mediainfo::kMediaInfoLibraryName +
                  " cannot be loaded");
  stitch::PanoramaSourceRecord source;
  const SourceCheck check = withMediaInfo ? PrepareSource(request.sourcePath, photo, source)
                                          : PreparePhotoWithoutMediaInfo(request.sourcePath, source);
  if (check != SourceCheck::kReady)
    return {ConversionEnd::kRefused, std::string(), SourceRefusalText(request.sourcePath, photo)};
  return photo ? ConvertCheckedPhoto(request, CheckedCalibrationOf(source))
               : ConvertVideo(request, watch, source.calibration);
}

ConversionOutcome ConvertCheckedPhoto(const ConversionRequest& request,
                                      const CheckedCalibration& source) {
  // Held until the photo is in place, so a converter beside this one
  // moves on to the next name.
  const OutputReservation reservation =
      OutputReservation::Reserve(request.outputDirectory, request.sourcePath, OutputKind::kPhoto);
  const std::string& output = reservation.path();
  if (output.empty()) return Failed(kNoFreeName);
  const int result = stitch::stitch_photo_with_calibration(
      request.sourcePath.c_str(), output.c_str(), request.rotation, 0, request.quality,
      source.result, source.calibration, request.orient);
  if (result != stitch::kPhotoJobDone) {
    std::string failure = "This stitching is failed. (code " + std::to_string(result) + ")";
    // A damaged source says what is wrong with it.
    const std::string damage = stitch::photo_failure_reason();
    if (!damage.empty()) failure += ": " + damage;
    ConversionOutcome failed =
        Failed(platform::WithSystemReason(failure, stitch::photo_output_error()));
    failed.sourceDamage = damage;
    return failed;
  }
  return {ConversionEnd::kConverted, output, std::string(), std::string()};
}
