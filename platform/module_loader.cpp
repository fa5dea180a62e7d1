#include "platform/module_loader.h"

#include <dlfcn.h>

namespace platform {

ModuleHandle LoadModule(const char* name) {
  if (!name) return nullptr;
  return dlopen(name, RTLD_NOW | RTLD_LOCAL);
}

void* ResolveSymbol(ModuleHandle module, const char* name) {
  if (!module || !name) return nullptr;
  return dlsym(module, name);
}

void FreeModule(ModuleHandle module) {
  if (module) dlclose(module);
}

}  // namespace platform
