/*
 * Binds one MediaInfo library file at run time and forwards handle creation, opening, text
 * queries, closing and deletion to it. LoadMediaInfo fills the table of entry points under a mutex
 * and sets an atomic flag last; the other calls reach the table through Loaded() without taking
 * the lock. New loads on demand, while Open, Get, Close and Delete fall back to zero, empty text
 * or nothing until a load has succeeded. A query runs New, Open, Get, Close and Delete in that
 * order on one handle.
 */
#include "mediainfo/media_info_library.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <utility>

#include "mediainfo/utf8_locale.h"
#include "mediainfo/wide_path.h"

namespace mediainfo {
namespace {

// Every entry point must be present; a library lacking any of them is an
// incompatible version and is treated as missing.
constexpr std::array<const char*, 28> kRequiredNames = {
    "MediaInfo_New",
    "MediaInfoList_New",
    "MediaInfo_Delete",
    "MediaInfoList_Delete",
    "MediaInfo_Open",
    "MediaInfoList_Open",
    "MediaInfo_Open_Buffer_Init",
    "MediaInfo_Open_Buffer_Continue",
    "MediaInfo_Open_Buffer_Continue_GoTo_Get",
    "MediaInfo_Open_Buffer_Finalize",
    "MediaInfo_Open_NextPacket",
    "MediaInfo_Close",
    "MediaInfoList_Close",
    "MediaInfo_Inform",
    "MediaInfoList_Inform",
    "MediaInfo_Option",
    "MediaInfoList_Option",
    "MediaInfo_GetI",
    "MediaInfoList_GetI",
    "MediaInfo_Get",
    "MediaInfoList_Get",
    "MediaInfo_Output_Buffer_Get",
    "MediaInfo_Output_Buffer_GetI",
    "MediaInfo_State_Get",
    "MediaInfoList_State_Get",
    "MediaInfo_Count_Get",
    "MediaInfoList_Count_Get",
    "MediaInfoList_Count_Get_Files",
};

// Stops at the first absent name. Addresses are dropped here, because the lookup only tests
// presence; the few that are called get resolved again afterwards.
bool HasAllNames(platform::ModuleHandle module) {
  for (const char* name : kRequiredNames) {
    if (!platform::ResolveSymbol(module, name)) return false;
  }
  return true;
}

}  // namespace

MediaInfoLibrary::MediaInfoLibrary(std::string libraryName)
    : libraryName_(std::move(libraryName)) {}

// Unloading leaves the pointers in entries_ dangling, so handles must be deleted before their
// binding is destroyed.
MediaInfoLibrary::~MediaInfoLibrary() { platform::FreeModule(module_); }

// Writes to entries only after the whole name check has passed, so a false result leaves the table
// as it was.
bool MediaInfoLibrary::ResolveEntryPoints(platform::ModuleHandle module,
                                          EntryPoints& entries) {
  if (!HasAllNames(module)) return false;
  platform::ResolveInto(module, "MediaInfo_New", entries.create);
  platform::ResolveInto(module, "MediaInfo_Open", entries.open);
  platform::ResolveInto(module, "MediaInfo_Get", entries.get);
  platform::ResolveInto(module, "MediaInfo_Close", entries.close);
  platform::ResolveInto(module, "MediaInfo_Delete", entries.destroy);
  return true;
}

int MediaInfoLibrary::LoadMediaInfo() {
  std::lock_guard lock(loadMutex_);
  // Relaxed order is enough here: the flag is only set under loadMutex_, which this thread holds.
  if (!loaded_.load(std::memory_order_relaxed)) {
    platform::ModuleHandle module =
        platform::LoadRequiredModule(libraryName_.c_str(), "the media information library");
    // Failure leaves loaded_ false and stores nothing, so a later call tries again from the start.
    if (!module) return -1;
    EntryPoints entries;
    if (!ResolveEntryPoints(module, entries)) {
      platform::FreeModule(module);
      return -1;
    }
    // Both members must be complete before the release store below. A thread that reads true in
    // Loaded() then also sees the pointers; with the store first it could call a null one.
    module_ = module;
    entries_ = entries;
    loaded_.store(true, std::memory_order_release);
  }
  // Counts successful calls, not library openings: three calls in a row leave 3, though the module
  // was opened once.
  ++loadCount_;
  return 1;
}

bool MediaInfoLibrary::IsLoaded() const { return Loaded() != nullptr; }

std::uint64_t MediaInfoLibrary::LoadCount() const {
  std::lock_guard lock(loadMutex_);
  return loadCount_;
}

const MediaInfoLibrary::EntryPoints* MediaInfoLibrary::Loaded() const {
  return loaded_.load(std::memory_order_acquire) ? &entries_ : nullptr;
}

MediaInfoHandle MediaInfoLibrary::New() {
  // Two threads may both get here before a load; the mutex lets one load and the other merely
  // count. The table is asked for again afterwards because the load can fail.
  if (!Loaded()) LoadMediaInfo();
  const EntryPoints* entries = Loaded();
  return entries ? entries->create() : nullptr;
}

std::size_t MediaInfoLibrary::Open(MediaInfoHandle handle, const std::wstring& path) {
  const EntryPoints* entries = Loaded();
  if (!handle || !entries) return 0;
  // MediaInfo turns the wide path into a narrow one through the C locale's
  // character type, which must be UTF-8 or non-ASCII paths cannot be opened.
  ScopedUtf8CharacterType utf8;
  if (!HoldsEscapedBytes(path)) return entries->open(handle, path.c_str());
  // A name that is not UTF-8 has no wide form the C library converts back
  // to its bytes: the file is opened by its bytes here and MediaInfo opens
  // the same file through the descriptor's name.
  const std::optional<std::string> narrow = WideToNarrow(path);
  if (!narrow) return 0;
  const int fd = ::open(narrow->c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  // Descriptor 7 gives "/proc/self/fd/7", plain ASCII whatever the real name holds. The name
  // exists only while the descriptor is open, so the close must follow MediaInfo's open.
  const std::wstring byDescriptor = L"/proc/self/fd/" + std::to_wstring(fd);
  const std::size_t opened = entries->open(handle, byDescriptor.c_str());
  ::close(fd);
  return opened;
}

std::wstring MediaInfoLibrary::Get(MediaInfoHandle handle, int streamKind,
                                   std::size_t streamNumber, const std::wstring& parameter,
                                   int infoKind, int searchKind) {
  const EntryPoints* entries = Loaded();
  if (!handle || !entries) return {};
  // The characters belong to the library, so they are copied into a string before anything else
  // can call it.
  const wchar_t* text =
      entries->get(handle, streamKind, streamNumber, parameter.c_str(), infoKind, searchKind);
  return text ? std::wstring(text) : std::wstring();
}

void MediaInfoLibrary::Close(MediaInfoHandle handle) {
  const EntryPoints* entries = Loaded();
  if (handle && entries) entries->close(handle);
}

void MediaInfoLibrary::Delete(MediaInfoHandle handle) {
  const EntryPoints* entries = Loaded();
  if (handle && entries) entries->destroy(handle);
}

}  // namespace mediainfo
