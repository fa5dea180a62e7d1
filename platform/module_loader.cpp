/*
 * Wraps dlopen, dlsym and dlclose so that a null name or handle gives null or does nothing. A
 * handle from one of the loading functions goes to ResolveSymbol, and to FreeModule once none of
 * its symbols is in use. No handle is kept here; the only shared state is the set of names already
 * reported as failed.
 */
#include "platform/module_loader.h"

#include <dlfcn.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

#include "platform/process.h"

namespace platform {

ModuleHandle LoadModule(const char* name) {
  if (!name) return nullptr;
  // RTLD_NOW makes a library with unresolved functions fail here rather than at a later call;
  // RTLD_LOCAL keeps its symbols out of the lookups of libraries loaded afterwards.
  return dlopen(name, RTLD_NOW | RTLD_LOCAL);
}

ModuleHandle LoadRequiredModule(const char* name, const char* role) {
  if (!name) return nullptr;
  if (ModuleHandle module = dlopen(name, RTLD_NOW | RTLD_LOCAL)) return module;
  // Read straight after the failed dlopen, since a later dl call on this thread would replace or
  // clear the message.
  const char* reason = dlerror();
  static std::mutex lock;
  static std::set<std::string> reported;
  std::lock_guard guard(lock);
  if (reported.insert(name).second)
    std::fprintf(stderr, "%s: %s %s cannot be loaded: %s\n", program_invocation_short_name, role,
                 name, reason != nullptr ? reason : "not found");
  return nullptr;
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
