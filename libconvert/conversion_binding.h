#pragma once
// libconvert.so bound at run time by name: the one binding that the player
// core, the converter's video job and nivaro-convert share. The slots take
// their types from the library's own declarations (convert_api.h), so a
// change there cannot go unnoticed here. A missing library or export leaves
// its slot null, and every caller checks its slot. No GUI needed.
#include "libconvert/convert_api.h"

namespace conversion {

inline constexpr const char* kConversionLibraryName = "libconvert.so";

struct ConversionLibrary {
  decltype(&::synth_trans) synth_trans = nullptr;
  decltype(&::stop_transcoding) stop_transcoding = nullptr;
  decltype(&::setposition_callback) setposition_callback = nullptr;
  // Resolved, never called: photos are stitched in process.
  decltype(&::synth_image) synth_image = nullptr;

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
