#include "mediainfo/media_size.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <climits>
#include <clocale>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "media_size_printer.h"
#include "mediainfo/media_info.h"
#include "mediainfo/utf8_locale.h"
#include "mediainfo/wide_path.h"

namespace mediainfo {
namespace {

namespace fs = std::filesystem;

const fs::path kMediaDir = NIVARO_TEST_MEDIA_DIR;

std::wstring Wide(const fs::path& path) {
  const std::optional<std::wstring> wide = Utf8ToWide(path.string());
  EXPECT_TRUE(wide.has_value()) << path;
  return wide.value_or(L"");
}

struct SizeCase {
  const char* file;
  bool still;
  MediaSize expected;
};

// The generator writes these sizes explicitly (make_test_media.sh); asking
// for the other stream kind finds no such stream.
TEST(QueryMediaSize, ReportsSizesOfGeneratedMedia) {
  const SizeCase cases[] = {
      {"pano_640x320.mp4", false, {640, 320}},
      {"plain_320x180.mp4", false, {320, 180}},
      {"pano_800x400.jpg", true, {800, 400}},
      {"plain_300x200.bmp", true, {300, 200}},
      {"pano_640x320.mp4", true, {0, 0}},
      {"pano_800x400.jpg", false, {0, 0}},
  };
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(std::string(c.file) + (c.still ? " as still" : " as video"));
    EXPECT_EQ(QueryMediaSize(Wide(kMediaDir / c.file), c.still), c.expected);
  }
}

class NonAsciiPath : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    const fs::path folder = fs::path(dir_.path().toStdString()) / "Ordner ü 全景";
    fs::create_directory(folder);
    video_ = folder / "Panorama ä 视频 😀.mp4";
    photo_ = folder / "Foto ß 照片.jpg";
    fs::copy_file(kMediaDir / "pano_640x320.mp4", video_);
    fs::copy_file(kMediaDir / "pano_800x400.jpg", photo_);
    savedCharacterType_ = std::setlocale(LC_CTYPE, nullptr);
  }
  void TearDown() override { std::setlocale(LC_CTYPE, savedCharacterType_.c_str()); }

  QTemporaryDir dir_;
  fs::path video_;
  fs::path photo_;
  std::string savedCharacterType_;
};

TEST_F(NonAsciiPath, OpensFilesWithNonAsciiNames) {
  EXPECT_EQ(QueryMediaSize(Wide(video_), false), (MediaSize{640, 320}));
  EXPECT_EQ(QueryMediaSize(Wide(photo_), true), (MediaSize{800, 400}));
}

// A process whose locale is not UTF-8 still opens such names: the binding
// switches the calling thread's character type to UTF-8 for the open, and
// leaves the process's locale as it was (other threads may be reading it).
TEST_F(NonAsciiPath, OpensThemUnderACharacterTypeThatIsNotUtf8) {
  ASSERT_NE(std::setlocale(LC_CTYPE, "C"), nullptr);
  ASSERT_FALSE(CharacterTypeIsUtf8());
  EXPECT_EQ(QueryMediaSize(Wide(video_), false), (MediaSize{640, 320}));
  EXPECT_STREQ(std::setlocale(LC_CTYPE, nullptr), "C");
  EXPECT_FALSE(CharacterTypeIsUtf8());
}

// Names that are not UTF-8 (Latin-1 from an old card, bytes 0xFF 0xFE) are
// opened by their bytes, in a UTF-8 locale and in one that is not.
TEST_F(NonAsciiPath, OpensFilesWhoseNamesAreNotUtf8) {
  const fs::path folder = video_.parent_path();
  const fs::path latin1Video = folder / "caf\xE9.mp4";
  const fs::path bytesPhoto = folder / "\xFF\xFE.jpg";
  fs::copy_file(video_, latin1Video);
  fs::copy_file(photo_, bytesPhoto);
  for (const char* characterType : {"C.UTF-8", "C"}) {
    SCOPED_TRACE(characterType);
    ASSERT_NE(std::setlocale(LC_CTYPE, characterType), nullptr);
    EXPECT_EQ(QueryMediaSize(Wide(latin1Video), false), (MediaSize{640, 320}));
    EXPECT_EQ(QueryMediaSize(Wide(bytesPhoto), true), (MediaSize{800, 400}));
  }
}

TEST(Utf8Locale, SwitchesOnlyTheCallingThreadForItsScope) {
  const std::string saved = std::setlocale(LC_CTYPE, nullptr);
  ASSERT_NE(std::setlocale(LC_CTYPE, "C"), nullptr);
  {
    ScopedUtf8CharacterType utf8;
    EXPECT_TRUE(CharacterTypeIsUtf8());
    bool otherThreadSeesUtf8 = true;
    std::thread([&] { otherThreadSeesUtf8 = CharacterTypeIsUtf8(); }).join();
    EXPECT_FALSE(otherThreadSeesUtf8);
  }
  EXPECT_FALSE(CharacterTypeIsUtf8());
  ASSERT_NE(std::setlocale(LC_CTYPE, "C.utf8"), nullptr);
  {
    ScopedUtf8CharacterType utf8;  // already UTF-8: nothing to switch
    EXPECT_TRUE(CharacterTypeIsUtf8());
  }
  EXPECT_TRUE(CharacterTypeIsUtf8());
  std::setlocale(LC_CTYPE, saved.c_str());
}

// Files the library cannot read give 0x0 and no crash.
TEST(QueryMediaSize, UnreadableFilesGiveZero) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const fs::path folder = dir.path().toStdString();
  const fs::path empty = folder / "empty.mp4";
  const fs::path garbage = folder / "garbage.mp4";
  const fs::path truncated = folder / "truncated.jpg";
  std::ofstream(empty).close();
  {
    std::ofstream out(garbage, std::ios::binary);
    for (int i = 0; i < 65536; ++i) out.put(static_cast<char>((i * 7919 + 13) % 251));
  }
  {
    std::ifstream in(kMediaDir / "pano_800x400.jpg", std::ios::binary);
    std::ofstream out(truncated, std::ios::binary);
    char head[2] = {};
    in.read(head, sizeof head);  // the start-of-image marker only
    out.write(head, in.gcount());
  }
  for (const fs::path& path : {folder / "missing.mp4", empty, garbage, truncated, folder}) {
    SCOPED_TRACE(path.string());
    EXPECT_EQ(QueryMediaSize(Wide(path), false), (MediaSize{0, 0}));
    EXPECT_EQ(QueryMediaSize(Wide(path), true), (MediaSize{0, 0}));
  }
  EXPECT_EQ(QueryMediaSize(L"", false), (MediaSize{0, 0}));
}

// A size text the library might give that is not a size reads as 0; a
// stand-in answers the text named in the path.
TEST(QueryMediaSize, TextThatIsNoSizeReadsAsZero) {
  MediaInfoLibrary library(FAKE_MEDIAINFO_COMPLETE);
  EXPECT_EQ(QueryMediaSize(library, L"value=-7", false), (MediaSize{0, 0}));
  EXPECT_EQ(QueryMediaSize(library, L"value=n/a", true), (MediaSize{0, 0}));
  EXPECT_EQ(QueryMediaSize(library, L"value=3840 pixels", false), (MediaSize{3840, 3840}));
  EXPECT_EQ(QueryMediaSize(library, L"value=99999999999", true), (MediaSize{INT_MAX, INT_MAX}));
}

TEST(WideTextToInt, ConvertsLeadingDecimalDigits) {
  const struct {
    const wchar_t* text;
    int expected;
  } cases[] = {
      {L"1920", 1920},
      {L"0", 0},
      {L"", 0},
      {L"abc", 0},
      {L"12px", 12},
      {L"px12", 0},
      {L" 42", 42},
      {L"\t7", 7},
      {L"+8", 8},
      {L"-5", -5},
      {L"3.9", 3},
      {L"0x10", 0},
      {L"007", 7},
      {L"\u0661\u0662", 0},  // digits of another script are not decimal here
      {L"2147483647", INT_MAX},
      {L"2147483648", INT_MAX},
      {L"99999999999999999999999999", INT_MAX},
      {L"-2147483648", INT_MIN},
      {L"-99999999999999999999999999", INT_MIN},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WideTextToInt(c.text), c.expected) << testing::PrintToString(std::wstring(c.text));
  }
}

}  // namespace
}  // namespace mediainfo
