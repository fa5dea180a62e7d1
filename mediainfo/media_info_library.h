#pragma once
// Run-time binding of the MediaInfo library. The library is optional: when
// it cannot be loaded, or lacks one of the entry points we check, every
// wrapper degrades to "no handle" and empty text, so callers see sizes of 0.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

#include "platform/module_loader.h"

namespace mediainfo {

using MediaInfoHandle = void*;

// Stream kinds and information kinds of MediaInfo's interface we use.
inline constexpr int kStreamVideo = 1;
inline constexpr int kStreamImage = 5;
inline constexpr int kInfoText = 1;
inline constexpr int kSearchByName = 0;

// One binding to one library file. The process uses a single instance
// (see media_info.h); tests build their own around other library files.
class MediaInfoLibrary {
 public:
  explicit MediaInfoLibrary(std::string libraryName);
  ~MediaInfoLibrary();
  MediaInfoLibrary(const MediaInfoLibrary&) = delete;
  MediaInfoLibrary& operator=(const MediaInfoLibrary&) = delete;

  // Loads the library if it is not loaded and checks all entry points.
  // Returns 1 and counts the load on success; -1 when the library is
  // missing or lacks a name (it is then released and counts as not loaded).
  int LoadMediaInfo();
  bool IsLoaded() const;
  std::uint64_t LoadCount() const;

  // Loads first when needed; null when the library cannot be loaded.
  MediaInfoHandle New();
  // Returns MediaInfo's result (non-zero when the file was opened); 0 without
  // a handle or library.
  std::size_t Open(MediaInfoHandle handle, const std::wstring& path);
  // Empty text without a handle or library.
  std::wstring Get(MediaInfoHandle handle, int streamKind, std::size_t streamNumber,
                   const std::wstring& parameter, int infoKind = kInfoText,
                   int searchKind = kSearchByName);
  void Close(MediaInfoHandle handle);
  void Delete(MediaInfoHandle handle);

 private:
  using NewFunction = void*();
  using OpenFunction = std::size_t(void*, const wchar_t*);
  using GetFunction = const wchar_t*(void*, int, std::size_t, const wchar_t*, int, int);
  using HandleFunction = void(void*);

  struct EntryPoints {
    NewFunction* create = nullptr;
    OpenFunction* open = nullptr;
    GetFunction* get = nullptr;
    HandleFunction* close = nullptr;
    HandleFunction* destroy = nullptr;
  };

  static bool ResolveEntryPoints(platform::ModuleHandle module, EntryPoints& entries);
  // The entry points once loaded, else null; safe to call from any thread.
  const EntryPoints* Loaded() const;

  const std::string libraryName_;
  mutable std::mutex loadMutex_;
  platform::ModuleHandle module_ = nullptr;
  std::uint64_t loadCount_ = 0;
  EntryPoints entries_;
  // Set once after entries_ is complete; entries_ never changes afterwards.
  std::atomic<bool> loaded_{false};
};

}  // namespace mediainfo
