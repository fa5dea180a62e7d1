#pragma once
// The conversion library bound at run time by name, as the converter binds
// it: a missing library or export leaves its slot null, and every caller
// checks its slot. No GUI needed (nivaro-convert uses it).
namespace conversion {

using ProgressCallback = void (*)(float percent, void* user);
using SynthTransFunction = int(int argc, char** argv, int rotationDegrees, int reserved,
                               int highQuality);
using StopTranscodingFunction = void();
using SetPositionCallbackFunction = void(ProgressCallback callback, void* user);

inline constexpr const char* kConversionLibraryName = "libconvert.so";

struct ConversionLibrary {
  SynthTransFunction* synth_trans = nullptr;
  StopTranscodingFunction* stop_transcoding = nullptr;
  SetPositionCallbackFunction* setposition_callback = nullptr;
  void* synth_image = nullptr;  // resolved, never called

  // The three entry points a video conversion needs are there.
  bool CanConvert() const {
    return synth_trans != nullptr && stop_transcoding != nullptr &&
           setposition_callback != nullptr;
  }
};

// Loads the library (found through the executable's $ORIGIN run path, next
// to the programs) and resolves its exports. The library stays loaded for
// the life of the process; later calls load nothing new.
ConversionLibrary LoadConversionLibrary(const char* name = kConversionLibraryName);

}  // namespace conversion
