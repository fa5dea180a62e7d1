// The library's exported entry points (convert_api.h): C linkage, and the
// only symbols the library shows.
#include <cerrno>
#include <exception>
#include <new>
#include <optional>
#include <string>

#include "libconvert/conversion_job.h"
#include "libconvert/convert_api.h"
#include "libconvert/given_calibration.h"
#include "libconvert/job_arguments.h"
#include "libconvert/result_code.h"
#include "libconvert/run_control.h"
#include "stitch/photo_orientation.h"

extern "C" {
#include <libavutil/log.h>
}

#define CONVERT_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// FFmpeg's notes (x264's statistics, a damaged packet's complaint) would
// land on the caller's standard error, between nivaro-convert's progress;
// the result code says what matters. Only ever lowered, never raised.
void quiet_ffmpeg_log() {
  if (av_log_get_level() > AV_LOG_FATAL) av_log_set_level(AV_LOG_FATAL);
}

int run(int argc, char** argv, int rotation, int high_quality, const convert_calibration* given,
        int& system_error) {
  quiet_ffmpeg_log();
  std::string error;
  const std::optional<convert::JobArguments> job =
      convert::parse_job_arguments(argc, argv, error);
  if (!job || !stitch::is_photo_orientation(rotation)) return CONVERT_ERR_BAD_ARGUMENTS;
  std::optional<stitch::CameraCalibration> calibration;
  if (given != nullptr) calibration = convert::given_calibration(*given);
  convert::RunControl control;
  convert::ProgressReporter progress(control);
  const convert::Result result =
      convert::run_conversion(*job, calibration ? &*calibration : nullptr, rotation,
                              high_quality != 0, control, system_error);
  progress.finish(result == convert::Result::kOk);
  return convert::code_of(result);
}

// No exception crosses into the caller's C code.
int guarded_run(int argc, char** argv, int rotation, int high_quality,
                const convert_calibration* given) {
  int system_error = 0;
  int result = CONVERT_ERR_NO_MEMORY;
  try {
    result = run(argc, argv, rotation, high_quality, given, system_error);
  } catch (const std::bad_alloc&) {
    result = CONVERT_ERR_NO_MEMORY;
  } catch (const std::exception&) {
    // Threads or buffers that could not be had: resources ran out.
    result = CONVERT_ERR_NO_MEMORY;
  }
  // The caller reads the reason of a failed write as it would a system
  // call's, on its own thread, right after the return.
  errno = system_error;
  return result;
}

}  // namespace

CONVERT_EXPORT void setposition_callback(convert_progress_callback callback, void* user) {
  convert::set_progress_callback(callback, user);
}

CONVERT_EXPORT int synth_trans(int argc, char** argv, int rotation, int /*reserved*/,
                               int high_quality) {
  return guarded_run(argc, argv, rotation, high_quality, nullptr);
}

CONVERT_EXPORT int synth_trans_calibrated(int argc, char** argv, int rotation, int /*reserved*/,
                                          int high_quality,
                                          const convert_calibration* calibration) {
  return guarded_run(argc, argv, rotation, high_quality, calibration);
}

CONVERT_EXPORT void stop_transcoding(void) { convert::stop_all_runs(); }

CONVERT_EXPORT int synth_image(int /*argc*/, char** /*argv*/, int /*rotation*/, int /*reserved*/,
                               int /*high_quality*/) {
  return CONVERT_ERR_BAD_ARGUMENTS;
}
