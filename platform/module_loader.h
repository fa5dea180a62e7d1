#pragma once
// Loading a shared library by name and resolving its exports. A name
// without a slash follows the standard search order (the executable's
// $ORIGIN run path included). Missing libraries and names give null.
namespace platform {

using ModuleHandle = void*;

ModuleHandle LoadModule(const char* name);
// LoadModule for a library the program cannot do its work without: when it
// cannot be loaded, says so on standard error once per name, with what it
// is for and the loader's reason ("nivaro-player: the media engine
// libvlc.so.5 cannot be loaded: ...: file too short").
ModuleHandle LoadRequiredModule(const char* name, const char* role);
// A library shipped next to the program: by name first, then from the
// program's folder, for a loader that hides the run path.
ModuleHandle LoadModuleBesideProgram(const char* name);
void* ResolveSymbol(ModuleHandle module, const char* name);
void FreeModule(ModuleHandle module);

// Resolves name into a typed function pointer slot; null when absent.
template <typename Function>
void ResolveInto(ModuleHandle module, const char* name, Function*& slot) {
  slot = reinterpret_cast<Function*>(ResolveSymbol(module, name));
}

}  // namespace platform
