/*
 * Checks how a MediaInfo shared library is bound at run time: loading, counting loads, creating
 * handles and reading text through them. Most tests give a local MediaInfoLibrary the path of a
 * fake or of a file that does not exist; the last ones use the process-wide binding and a real
 * video. A handle goes through New, Open, Get, Close and Delete in that order. Loaded modules
 * belong to the whole process, so the helpers ask the dynamic loader directly what is still mapped
 * and must leave its reference counts as they found them.
 */
#include "mediainfo/media_info_library.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "mediainfo/media_info.h"
#include "mediainfo/media_size.h"
#include "media_size_printer.h"

namespace mediainfo {
namespace {

// The empty wide literal makes the whole concatenation wide, as the directory macro is a narrow
// string.
const std::wstring kPlainVideo = L"" NIVARO_TEST_MEDIA_DIR "/plain_320x180.mp4";

// Whether the library file is still mapped into the process.
bool IsResident(const char* path) {
  // RTLD_NOLOAD finds the library only if it is already mapped. Success still takes a reference,
  // which the dlclose must return, or the check itself would keep the library resident.
  void* module = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
  if (module) dlclose(module);
  return module != nullptr;
}

// Gives -1 when the library is not mapped or lacks the counter, so a result of 0 proves that the
// fake was there and had no handles left.
int FakeLiveHandles(const char* path) {
  void* module = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
  if (!module) return -1;
  using LiveHandles = int();
  auto* liveHandles = reinterpret_cast<LiveHandles*>(dlsym(module, "FakeMediaInfo_LiveHandles"));
  const int count = liveHandles ? liveHandles() : -1;
  dlclose(module);
  return count;
}

// The complete stand-in proves the fake path itself works, so the test of
// the incomplete one cannot pass merely because the fake never loads.
TEST(MediaInfoLibrary, CompleteStandInLoadsAndAnswersSizes) {
  MediaInfoLibrary library(FAKE_MEDIAINFO_COMPLETE);
  // Constructing the binding loads nothing; that waits for the first request.
  EXPECT_FALSE(library.IsLoaded());
  EXPECT_EQ(library.LoadMediaInfo(), 1);
  EXPECT_TRUE(library.IsLoaded());
  EXPECT_TRUE(IsResident(FAKE_MEDIAINFO_COMPLETE));

  EXPECT_EQ(QueryMediaSize(library, L"clip.mp4", false), (MediaSize{1920, 960}));
  // The fake ignores the file name here and answers by stream kind, so the differing sizes show
  // that the still flag selects the image stream.
  EXPECT_EQ(QueryMediaSize(library, L"photo.jpg", true), (MediaSize{4000, 2000}));
  // Every handle a query creates is closed and deleted again.
  EXPECT_EQ(FakeLiveHandles(FAKE_MEDIAINFO_COMPLETE), 0);
}

TEST(MediaInfoLibrary, StandInWithoutCountGetFilesCountsAsMissing) {
  MediaInfoLibrary library(FAKE_MEDIAINFO_INCOMPLETE);
  EXPECT_EQ(library.LoadMediaInfo(), -1);
  // A failed load may be tried again, and neither attempt adds to the count.
  EXPECT_EQ(library.LoadMediaInfo(), -1);
  EXPECT_FALSE(library.IsLoaded());
  EXPECT_EQ(library.LoadCount(), 0u);
  // Released again after the failed check.
  EXPECT_FALSE(IsResident(FAKE_MEDIAINFO_INCOMPLETE));

  EXPECT_EQ(library.New(), nullptr);
  EXPECT_EQ(QueryMediaSize(library, L"clip.mp4", false), (MediaSize{0, 0}));
  EXPECT_EQ(QueryMediaSize(library, L"photo.jpg", true), (MediaSize{0, 0}));
  // This file exists and the system library can read it, so 0x0 also shows that there is no
  // fallback to that library.
  EXPECT_EQ(QueryMediaSize(library, kPlainVideo, false), (MediaSize{0, 0}));
  EXPECT_FALSE(IsResident(FAKE_MEDIAINFO_INCOMPLETE));
}

TEST(MediaInfoLibrary, MissingLibraryGivesNoHandleAndEmptyText) {
  MediaInfoLibrary library("/nonexistent/libmediainfo.so.0");
  EXPECT_EQ(library.LoadMediaInfo(), -1);
  EXPECT_FALSE(library.IsLoaded());
  EXPECT_EQ(library.New(), nullptr);

  // Wrappers given a handle while the library is not loaded do nothing.
  int notAHandle = 0;
  // The pointer is not null, so only the check for a loaded library keeps it from being used as a
  // handle.
  EXPECT_EQ(library.Open(&notAHandle, L"clip.mp4"), 0u);
  EXPECT_EQ(library.Get(&notAHandle, kStreamVideo, 0, L"Width"), L"");
  library.Close(&notAHandle);
  library.Delete(&notAHandle);
  EXPECT_EQ(QueryMediaSize(library, kPlainVideo, false), (MediaSize{0, 0}));
}

TEST(MediaInfoLibrary, LoadCountGrowsAndLibraryStaysLoaded) {
  MediaInfoLibrary library(FAKE_MEDIAINFO_COMPLETE);
  EXPECT_EQ(library.LoadCount(), 0u);
  EXPECT_EQ(library.LoadMediaInfo(), 1);
  EXPECT_EQ(library.LoadMediaInfo(), 1);
  // The count follows successful LoadMediaInfo calls, including those that find the library
  // already loaded.
  EXPECT_EQ(library.LoadCount(), 2u);
  // A handle loads only when needed: an already loaded library is not
  // counted again.
  MediaInfoHandle handle = library.New();
  ASSERT_NE(handle, nullptr);
  library.Delete(handle);
  EXPECT_EQ(library.LoadCount(), 2u);
}

TEST(MediaInfoLibrary, NewHandleLoadsTheLibraryFirst) {
  MediaInfoLibrary library(FAKE_MEDIAINFO_COMPLETE);
  MediaInfoHandle handle = library.New();
  ASSERT_NE(handle, nullptr);
  EXPECT_TRUE(library.IsLoaded());
  EXPECT_EQ(library.LoadCount(), 1u);
  // The fake's handle counter is global to its module, so a handle left here could show up in
  // another test's count while the module stays mapped.
  library.Delete(handle);
}

TEST(MediaInfoLibrary, NullHandleIsIgnoredByEveryWrapper) {
  MediaInfoLibrary library(FAKE_MEDIAINFO_COMPLETE);
  ASSERT_EQ(library.LoadMediaInfo(), 1);
  EXPECT_EQ(library.Open(nullptr, L"clip.mp4"), 0u);
  EXPECT_EQ(library.Get(nullptr, kStreamVideo, 0, L"Width"), L"");
  library.Close(nullptr);
  library.Delete(nullptr);
  // Neither the ignored calls nor the load itself created a handle.
  EXPECT_EQ(FakeLiveHandles(FAKE_MEDIAINFO_COMPLETE), 0);
}

// The process-wide binding over the real library.
TEST(ProcessMediaInfo, LoadsTheSystemLibraryWithEveryEntryPoint) {
  EXPECT_EQ(LoadMediaInfo(), 1);
  EXPECT_TRUE(ProcessMediaInfo().IsLoaded());
  EXPECT_TRUE(IsResident(kMediaInfoLibraryName));
}

TEST(ProcessMediaInfo, WrappersReadTextOfAnOpenedFile) {
  MediaInfoHandle handle = MediaInfoNew();
  ASSERT_NE(handle, nullptr);
  EXPECT_NE(MediaInfoOpen(handle, kPlainVideo), 0u);
  EXPECT_EQ(MediaInfoGet(handle, kStreamVideo, 0, L"Width"), L"320");
  EXPECT_EQ(MediaInfoGet(handle, kStreamVideo, 0, L"Height"), L"180");
  EXPECT_EQ(MediaInfoGet(handle, kStreamVideo, 0, L"NoSuchParameter"), L"");
  // The file has no image stream, which reads as empty text just like an unknown parameter.
  EXPECT_EQ(MediaInfoGet(handle, kStreamImage, 0, L"Width"), L"");
  MediaInfoClose(handle);
  MediaInfoDelete(handle);
}

}  // namespace
}  // namespace mediainfo
