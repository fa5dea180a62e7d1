#include "platform/module_loader.h"

#include <dlfcn.h>

#include <cstring>
#include <string>

#include "platform/process.h"

namespace platform {

ModuleHandle LoadModule(const char* name) {
  if (!name) return nullptr;
  return dlopen(name, RTLD_NOW | RTLD_LOCAL);
}

ModuleHandle LoadModuleBesideProgram(const char* name) {
  if (ModuleHandle module = LoadModule(name)) return module;
  // AddressSanitizer's loader intercepts dlopen and so hides the program's
  // run path.
  if (name == nullptr || std::strchr(name, '/') != nullptr) return nullptr;
  const std::string folder = ProgramFolder();
  return folder.empty() ? nullptr : LoadModule((folder + name).c_str());
}

void* ResolveSymbol(ModuleHandle module, const char* name) {
  if (!module || !name) return nullptr;
  return dlsym(module, name);
}

void FreeModule(ModuleHandle module) {
  if (module) dlclose(module);
}

}  // namespace platform
