#include "libconvert/conversion_binding.h"

#include <unistd.h>

#include <climits>
#include <cstring>
#include <string>

#include "platform/module_loader.h"

namespace conversion {
namespace {

// The folder of the running program, with a trailing '/'; empty when
// unknown.
std::string ProgramFolder() {
  char path[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return {};
  const std::string program(path, static_cast<std::size_t>(length));
  return program.substr(0, program.rfind('/') + 1);
}

// By name first (the $ORIGIN run path finds it next to the program). A
// loader that intercepts dlopen (AddressSanitizer's does) hides the
// program's run path, so the program's folder is tried explicitly too.
platform::ModuleHandle LoadNextToProgram(const char* name) {
  if (platform::ModuleHandle module = platform::LoadModule(name)) return module;
  if (name == nullptr || std::strchr(name, '/') != nullptr) return nullptr;
  const std::string folder = ProgramFolder();
  return folder.empty() ? nullptr : platform::LoadModule((folder + name).c_str());
}

}  // namespace

ConversionLibrary LoadConversionLibrary(const char* name) {
  ConversionLibrary library;
  // Never freed: a run's threads may still be inside it at exit.
  const platform::ModuleHandle module = LoadNextToProgram(name);
  if (module == nullptr) return library;
  platform::ResolveInto(module, "synth_trans", library.synth_trans);
  platform::ResolveInto(module, "stop_transcoding", library.stop_transcoding);
  platform::ResolveInto(module, "setposition_callback", library.setposition_callback);
  library.synth_image = platform::ResolveSymbol(module, "synth_image");
  return library;
}

}  // namespace conversion
