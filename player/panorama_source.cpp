// The player's check of a file before it is opened: camera file with a
// usable calibration (drawn stitched), 2:1 frame (drawn on the plain
// sphere), or refused.
#include "mediainfo/media_info.h"
#include "mediainfo/wide_path.h"
#include "platform/text_encoding.h"
#include "player/media_player.h"
#include "render/view_mode.h"
#include "stitch/result_codes.h"

// The renderer and the float panel name the camera types without the engine.
static_assert(kSourceSingleLens == stitch::kCameraSingleLens);
static_assert(kSourceDualLens == stitch::kCameraDualLens);

int CMediaPlayer::PreparePanoramaSource(bool still, const QString& path) {
  bool converted = false;
  const std::string narrowPath = platform::ToUtf8(path, &converted);
  const char* enginePath = converted ? narrowPath.c_str() : nullptr;

  const mediainfo::MediaFormat format = mediainfo::QueryMediaFormat(
      mediainfo::Utf8ToWide(narrowPath).value_or(std::wstring()), still);
  stitch::SourceFacts facts;
  facts.width = format.size.width;
  facts.height = format.size.height;
  facts.matrix_coefficients = format.matrixCoefficients;
  const bool allocated = stitch::read_panorama_source(enginePath, still, facts, source_);
  viewMode_ = source_.camera_type == stitch::kCameraSingleLens ? kViewHalfball : kViewSphere;

  if (source_.is_camera_file()) {
    if (!allocated) return kPanoramaNoMemory;
    return source_.maps_ready() ? 0 : kPanoramaRefused;
  }
  // A size that cannot be read (0x0: no media, or no file) is not 2:1.
  return facts.height > 0 && facts.width == 2 * facts.height ? 0 : kPanoramaRefused;
}
