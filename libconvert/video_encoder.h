#pragma once
#include <string>

#include "libconvert/ffmpeg_handles.h"
#include "libconvert/job_arguments.h"
#include "libconvert/result_code.h"

// The H.264 encoder of a run (libx264), set up from the job's options.
namespace convert {

struct VideoEncoderSetup {
  int width = 0;
  int height = 0;
  AVRational time_base{0, 1};
  AVRational frame_rate{0, 1};  // 0/1 when unknown
  AVColorRange color_range = AVCOL_RANGE_UNSPECIFIED;
  AVColorSpace color_space = AVCOL_SPC_UNSPECIFIED;
  AVColorPrimaries color_primaries = AVCOL_PRI_UNSPECIFIED;
  AVColorTransferCharacteristic color_transfer = AVCOL_TRC_UNSPECIFIED;
};

// The preset of a run: the vector's, else "medium" (x264's own default)
// with the high-quality flag and "veryfast" without it.
std::string encoder_preset(const JobArguments& job, bool high_quality);

// Opens libx264 for yuv420p frames of the setup's size: bit rate, profile,
// preset, reference frames, B-frames and threads from job; global headers
// for MP4. kEncoder when libx264 is missing or refuses the settings.
Result open_video_encoder(const JobArguments& job, bool high_quality,
                          const VideoEncoderSetup& setup, CodecContextPtr& encoder);

}  // namespace convert
