// A stand-in for the MediaInfo library with the same C entry points. Its
// MediaInfo_Get answers non-zero sizes, so a binding that wrongly accepted
// an incomplete build of it would read sizes that are not 0.
// Built twice: complete, and with FAKE_LACKS_COUNT_GET_FILES lacking
// "MediaInfoList_Count_Get_Files".
#include <cstddef>
#include <string>

namespace {

struct FakeHandle {
  std::wstring path;
  bool open = false;
  std::wstring answer;
};

int liveHandles = 0;

// A path "value=TEXT" makes both dimensions answer TEXT; any other path
// answers a fixed size per stream kind.
std::wstring Answer(const FakeHandle& handle, int streamKind, const std::wstring& parameter) {
  const std::wstring valuePrefix = L"value=";
  const bool isWidth = parameter == L"Width";
  if (!isWidth && parameter != L"Height") return L"";
  if (handle.path.rfind(valuePrefix, 0) == 0) return handle.path.substr(valuePrefix.size());
  if (streamKind == 1) return isWidth ? L"1920" : L"960";
  if (streamKind == 5) return isWidth ? L"4000" : L"2000";
  return L"";
}

}  // namespace

extern "C" {

void* MediaInfo_New() {
  ++liveHandles;
  return new FakeHandle;
}

void MediaInfo_Delete(void* handle) {
  if (!handle) return;
  --liveHandles;
  delete static_cast<FakeHandle*>(handle);
}

std::size_t MediaInfo_Open(void* handle, const wchar_t* path) {
  auto* fake = static_cast<FakeHandle*>(handle);
  if (!fake || !path || !*path) return 0;
  fake->path = path;
  fake->open = true;
  return 1;
}

void MediaInfo_Close(void* handle) {
  if (handle) static_cast<FakeHandle*>(handle)->open = false;
}

// Answers only the call the size query should make: stream 0, text, by name.
const wchar_t* MediaInfo_Get(void* handle, int streamKind, std::size_t streamNumber,
                             const wchar_t* parameter, int infoKind, int searchKind) {
  auto* fake = static_cast<FakeHandle*>(handle);
  if (!fake) return L"";
  fake->answer.clear();
  if (fake->open && parameter && streamNumber == 0 && infoKind == 1 && searchKind == 0) {
    fake->answer = Answer(*fake, streamKind, parameter);
  }
  return fake->answer.c_str();
}

// Handles created and not yet deleted, so tests can see that none leak.
int FakeMediaInfo_LiveHandles() { return liveHandles; }

// The remaining entry points exist only to be found; nothing calls them.
#define FAKE_ENTRY_POINT(name) \
  int name() { return 0; }
FAKE_ENTRY_POINT(MediaInfoList_New)
FAKE_ENTRY_POINT(MediaInfoList_Delete)
FAKE_ENTRY_POINT(MediaInfoList_Open)
FAKE_ENTRY_POINT(MediaInfo_Open_Buffer_Init)
FAKE_ENTRY_POINT(MediaInfo_Open_Buffer_Continue)
FAKE_ENTRY_POINT(MediaInfo_Open_Buffer_Continue_GoTo_Get)
FAKE_ENTRY_POINT(MediaInfo_Open_Buffer_Finalize)
FAKE_ENTRY_POINT(MediaInfo_Open_NextPacket)
FAKE_ENTRY_POINT(MediaInfoList_Close)
FAKE_ENTRY_POINT(MediaInfo_Inform)
FAKE_ENTRY_POINT(MediaInfoList_Inform)
FAKE_ENTRY_POINT(MediaInfo_Option)
FAKE_ENTRY_POINT(MediaInfoList_Option)
FAKE_ENTRY_POINT(MediaInfo_GetI)
FAKE_ENTRY_POINT(MediaInfoList_GetI)
FAKE_ENTRY_POINT(MediaInfoList_Get)
FAKE_ENTRY_POINT(MediaInfo_Output_Buffer_Get)
FAKE_ENTRY_POINT(MediaInfo_Output_Buffer_GetI)
FAKE_ENTRY_POINT(MediaInfo_State_Get)
FAKE_ENTRY_POINT(MediaInfoList_State_Get)
FAKE_ENTRY_POINT(MediaInfo_Count_Get)
FAKE_ENTRY_POINT(MediaInfoList_Count_Get)
#ifndef FAKE_LACKS_COUNT_GET_FILES
FAKE_ENTRY_POINT(MediaInfoList_Count_Get_Files)
#endif

}  // extern "C"
