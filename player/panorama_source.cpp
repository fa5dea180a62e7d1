// The player's check of a file before it is opened: camera file with a
// usable calibration (drawn stitched), 2:1 frame (drawn on the plain
// sphere), or refused.
#include <new>

#include "mediainfo/media_info.h"
#include "mediainfo/wide_path.h"
#include "platform/text_encoding.h"
#include "player/media_player.h"
#include "player/source_matrix.h"
#include "stitch/calibration.h"
#include "stitch/lens_maps.h"
#include "stitch/result_codes.h"

namespace {

bool AllocateMap(std::unique_ptr<stitch::LensMap>& map) {
  if (!map) map.reset(new (std::nothrow) stitch::LensMap);
  return map != nullptr;
}

}  // namespace

int CMediaPlayer::PreparePanoramaSource(bool still, const QString& path) {
  bool converted = false;
  const std::string narrowPath = platform::ToUtf8(path, &converted);
  const char* enginePath = converted ? narrowPath.c_str() : nullptr;
  cameraType_ = stitch::get_camera_type(enginePath);

  const mediainfo::MediaFormat format = mediainfo::QueryMediaFormat(
      mediainfo::Utf8ToWide(narrowPath).value_or(std::wstring()), still);
  frameWidth_ = format.size.width;
  frameHeight_ = format.size.height;
  sourceMatrix_ = SourceMatrix(format.matrixCoefficients);
  viewMode_ = cameraType_ == stitch::kCameraSingleLens ? 3 : 0;

  if (cameraType_ == stitch::kCameraSingleLens || cameraType_ == stitch::kCameraDualLens) {
    if (!AllocateMap(lensMapA_) || !AllocateMap(lensMapB_)) return kPanoramaNoMemory;
    const int built = stitch::build_lens_maps(enginePath, still, cameraType_, frameWidth_,
                                              frameHeight_, lensMapA_.get(), lensMapB_.get());
    return stitch::lens_maps_built(built) ? 0 : kPanoramaRefused;
  }
  // A size that cannot be read (0x0: no media, or no file) is not 2:1.
  return frameHeight_ > 0 && frameWidth_ == 2 * frameHeight_ ? 0 : kPanoramaRefused;
}
