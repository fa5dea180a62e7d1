// IsStillImageFile: a photo is known by its first bytes, whatever its name;
// only a file that cannot be read is judged by its name.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "stitch/still_image_file.h"
#include "support/file_bytes.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Bytes;

const fs::path kMediaDir = NIVARO_TEST_MEDIA_DIR;

Bytes MediaFile(const char* name) {
  return testing_support::read_bytes((kMediaDir / name).string());
}

// A BMP as ffmpeg writes it (40-byte picture header, bottom-up) turned
// top-down: a negative height.
Bytes TopDownBmp() {
  Bytes bmp = MediaFile("plain_300x200.bmp");
  const std::int32_t height = -200;
  for (int i = 0; i < 4; ++i)
    bmp[22 + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(height) >> (8 * i));
  return bmp;
}

// The oldest BMP: a 12-byte OS/2 core header, 1x1 pixel, 24 bits.
Bytes CoreHeaderBmp() {
  return {'B', 'M', 30, 0, 0, 0, 0, 0, 0, 0, 26, 0, 0, 0,  // file header: size 30, pixels at 26
          12, 0, 0, 0, 1, 0, 1, 0, 1, 0, 24, 0,             // core header: 1x1, 1 plane, 24 bits
          0x10, 0x20, 0x30, 0};                              // one pixel, row padded to 4
}

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

class StillImageFile : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::path(testing::TempDir()) / ("still-image-file-" + std::to_string(::getpid()));
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  std::string Write(const std::string& name, const Bytes& bytes) const {
    const std::string path = (folder_ / name).string();
    testing_support::write_bytes(path, bytes);
    return path;
  }

  fs::path folder_;
};

// A readable file by its first bytes; one that cannot be read (missing, a
// folder) by its name: the open that follows reports why ("No such file or
// directory"), and until then the name is all there is to go by.
TEST_F(StillImageFile, IsJudgedByItsFirstBytesAndWithoutThemByItsName) {
  const Bytes jpeg = MediaFile("pano_800x400.jpg");
  const Bytes bmp = MediaFile("plain_300x200.bmp");
  const Bytes mp4 = MediaFile("pano_640x320.mp4");
  ASSERT_FALSE(jpeg.empty() || bmp.empty() || mp4.empty()) << "test media missing in " << kMediaDir;
  const struct {
    const char* name;
    std::optional<Bytes> bytes;  // none: nothing of that name
    bool still;
  } cases[] = {
      {"photo.jpeg", jpeg, true},
      {"PHOTO.JPEG", jpeg, true},
      {"photo.jpg", jpeg, true},
      {"photo.bin", jpeg, true},
      {"photo", jpeg, true},
      {"photo.mp4", jpeg, true},
      {"picture.dat", bmp, true},
      {"picture.BMP", bmp, true},
      {"top_down.dat", TopDownBmp(), true},
      {"core_header.dat", CoreHeaderBmp(), true},
      {"clip.jpg", mp4, false},
      {"CLIP.JPG", mp4, false},
      {"clip.mp4", mp4, false},
      {"notes.bmp", Text("BM is the signature of a bitmap, and this is text."), false},
      {"short.bmp", Bytes(bmp.begin(), bmp.begin() + 20), false},
      {"no_pixels.bmp", Bytes(bmp.begin(), bmp.begin() + 54), false},  // pixels start at the end
      {"empty.jpg", Bytes(), false},
      {"two_bytes.jpg", Bytes{0xFF, 0xD8}, false},
      {"gone.jpg", std::nullopt, true},
      {"GONE.JPG", std::nullopt, true},
      {"gone.Bmp", std::nullopt, true},
      {"gone.jpeg", std::nullopt, false},
      {"gone.mp4", std::nullopt, false},
      {"jpg", std::nullopt, false},
  };
  for (const auto& c : cases) {
    const std::string path = c.bytes ? Write(c.name, *c.bytes) : (folder_ / c.name).string();
    EXPECT_EQ(stitch::IsStillImageFile(path), c.still) << c.name;
  }
  // A folder is no regular file: not read, named like a photo.
  fs::create_directories(folder_ / "folder.jpg");
  EXPECT_TRUE(stitch::IsStillImageFile((folder_ / "folder.jpg").string()));
  EXPECT_FALSE(stitch::IsStillImageFile(""));
}

}  // namespace
