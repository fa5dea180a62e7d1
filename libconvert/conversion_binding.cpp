/*
 * Puts a calibration into the C form the conversion library takes, looks up the library's exports
 * by name and chooses the entry point for a run. LoadConversionLibrary fills the slots, and
 * Convert then uses them with a CalibrationArgument, which must live until the call returns.
 */
#include "libconvert/conversion_binding.h"

#include "platform/module_loader.h"
#include "stitch/calibration.h"
#include "stitch/lens_calibration.h"
#include "stitch/result_codes.h"

namespace conversion {

CalibrationArgument::CalibrationArgument(const stitch::CameraCalibration& calibration) {
  if (calibration.camera_type == stitch::kCameraSingleLens) {
    lens_record_.resize(stitch::kSingleLensCalibrationSize);
    stitch::write_single_lens_calibration(calibration.single, lens_record_.data());
  } else if (calibration.camera_type == stitch::kCameraDualLens) {
    lens_record_.resize(stitch::kDualLensCalibrationSize);
    stitch::write_dual_lens_calibration(calibration.dual, lens_record_.data());
  } else {
    return;
  }
  // Taken only after the record has its final size: the pointer leads into the vector's storage,
  // and a later resize could leave it dangling.
  argument_ = {calibration.camera_type, lens_record_.data(),
               static_cast<int>(lens_record_.size())};
  given_ = true;
}

// The caller must have checked CanConvert, because the fallback calls synth_trans without testing
// it.
int ConversionLibrary::Convert(int argc, char** argv, int rotation, int highQuality,
                               const CalibrationArgument& calibration) const {
  if (synth_trans_calibrated != nullptr && calibration.get() != nullptr)
    return synth_trans_calibrated(argc, argv, rotation, 0, highQuality, calibration.get());
  return synth_trans(argc, argv, rotation, 0, highQuality);
}

ConversionLibrary LoadConversionLibrary(const char* name) {
  ConversionLibrary library;
  // Never freed: a run's threads may still be inside it at exit.
  const platform::ModuleHandle module = platform::LoadModuleBesideProgram(name);
  // All slots are still null here, so CanConvert reports false.
  if (module == nullptr) return library;
  platform::ResolveInto(module, "synth_trans", library.synth_trans);
  platform::ResolveInto(module, "stop_transcoding", library.stop_transcoding);
  platform::ResolveInto(module, "setposition_callback", library.setposition_callback);
  platform::ResolveInto(module, "synth_image", library.synth_image);
  platform::ResolveInto(module, "synth_trans_calibrated", library.synth_trans_calibrated);
  return library;
}

}  // namespace conversion
