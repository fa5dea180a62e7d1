#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "renderer.h"
#include "scene.h"

// H.264 MP4 videos with the camera's calibration block in moov/udta.
namespace camera_sim {

struct VideoSettings {
  double frames_per_second = 30;
  double duration_seconds = 2;
  double first_timestamp_seconds = 0;  // the MP4 then opens with an empty edit
  int crf = 20;
  // A fixed quantiser with every frame coded on its own, in place of the
  // rate factor: a still scene then decodes to the same picture in every
  // frame (predicted frames would refine it from frame to frame). -1: off.
  int qp = -1;
  bool audio = false;  // a 440 Hz tone, as cameras record sound
  // Y'CbCr with the BT.709 matrix, declared in the stream, rather than
  // ffmpeg's undeclared BT.601.
  bool bt709 = false;
};

// Renders every frame, encodes them with ffmpeg (libx264, yuv420p), then
// adds the block to the file's moov/udta. The output appears only when all
// of this succeeded.
bool write_camera_video(const FisheyeRenderer& renderer, Scene& scene,
                        const VideoSettings& settings, const std::vector<std::uint8_t>& block,
                        const std::string& path, std::string& error);

// Puts child (a complete box) into moov/udta: appended inside the first udta
// child of moov, or as a new udta at the end of moov. moov must follow every
// mdat, so no chunk offset moves. false with error set otherwise.
bool add_user_data_box(std::vector<std::uint8_t>& mp4, const std::vector<std::uint8_t>& child,
                       std::string& error);

}  // namespace camera_sim
