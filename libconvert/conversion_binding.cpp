#include "libconvert/conversion_binding.h"

#include "platform/module_loader.h"

namespace conversion {

ConversionLibrary LoadConversionLibrary(const char* name) {
  ConversionLibrary library;
  // Never freed: a run's threads may still be inside it at exit.
  const platform::ModuleHandle module = platform::LoadModuleBesideProgram(name);
  if (module == nullptr) return library;
  platform::ResolveInto(module, "synth_trans", library.synth_trans);
  platform::ResolveInto(module, "stop_transcoding", library.stop_transcoding);
  platform::ResolveInto(module, "setposition_callback", library.setposition_callback);
  platform::ResolveInto(module, "synth_image", library.synth_image);
  return library;
}

}  // namespace conversion
