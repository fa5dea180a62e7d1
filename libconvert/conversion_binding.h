#pragma once
// libconvert.so bound at run time by name: the one binding that the player
// core, the converter's video job and nivaro-convert share. The slots take
// their types from the library's own declarations (convert_api.h), so a
// change there cannot go unnoticed here. A missing library or export leaves
// its slot null, and every caller checks its slot. No GUI needed.
#include <cstdint>
#include <vector>

#include "libconvert/convert_api.h"
#include "stitch/calibration_reader.h"

namespace conversion {

inline constexpr const char* kConversionLibraryName = "libconvert.so";

// A calibration the caller has read from the source, in the library's C
// form: the lens record's bytes, kept here while the run lasts.
class CalibrationArgument {
 public:
  explicit CalibrationArgument(const stitch::CameraCalibration& calibration);
  CalibrationArgument(const CalibrationArgument&) = delete;
  CalibrationArgument& operator=(const CalibrationArgument&) = delete;

  // Null for a calibration without a camera type: the library then reads
  // the source's block itself.
  const convert_calibration* get() const { return given_ ? &argument_ : nullptr; }

 private:
  std::vector<std::uint8_t> lens_record_;
  convert_calibration argument_{};
  bool given_ = false;
};

struct ConversionLibrary {
  decltype(&::synth_trans) synth_trans = nullptr;
  decltype(&::stop_transcoding) stop_transcoding = nullptr;
  decltype(&::setposition_callback) setposition_callback = nullptr;
  // Resolved, never called: photos are stitched in process.
  decltype(&::synth_image) synth_image = nullptr;
  // Optional: a library without it reads the source's calibration itself.
  decltype(&::synth_trans_calibrated) synth_trans_calibrated = nullptr;

  // The three entry points a video conversion needs are there.
  bool CanConvert() const {
    return synth_trans != nullptr && stop_transcoding != nullptr &&
           setposition_callback != nullptr;
  }

  // One run: synth_trans_calibrated with the calibration when one is given
  // and the library has it, else synth_trans (which reads the block again).
  int Convert(int argc, char** argv, int rotation, int highQuality,
              const CalibrationArgument& calibration) const;
};

// Loads the library (found through the executable's $ORIGIN run path, next
// to the programs) and resolves its exports. The library stays loaded for
// the life of the process; later calls load nothing new.
ConversionLibrary LoadConversionLibrary(const char* name = kConversionLibraryName);

}  // namespace conversion
