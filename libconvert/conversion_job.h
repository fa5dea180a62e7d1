#pragma once
#include "libconvert/job_arguments.h"
#include "libconvert/result_code.h"
#include "libconvert/run_control.h"
#include "stitch/calibration_reader.h"

// One conversion, from the parsed arguments to the finished output file.
// The caller's thread stitches and encodes; a reader thread demuxes and
// decodes ahead of it; x264 and the stitcher bring their own threads.
namespace convert {

// rotation is how the camera was held (0, 90, 180, 270; checked by the
// caller), job.orient the panorama's turn after it. With -d the panorama is
// stitched with calibration, the source's as the caller has read it
// (kNotCameraFile when it has no camera type), or, when calibration is
// null, the one read from the source's block.
// Reports progress through run; returns kStopped when the run was stopped.
// The output file exists only when the result is kOk. After kWrite or
// kOutputCreate, system_error holds the system's error number when there
// was one (ENOSPC, EACCES, ...); 0 otherwise.
Result run_conversion(const JobArguments& job, const stitch::CameraCalibration* calibration,
                      int rotation, bool high_quality, RunControl& run, int& system_error);

}  // namespace convert
