// get_camera_type on camera files built here: ffmpeg's test media with a
// calibration block (enciphered by libcrypto) spliced into the carriers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "stitch/calibration.h"
#include "stitch/calibration_key.h"
#include "stitch/result_codes.h"
#include "support/shell.h"
#include "test_bytes.h"

namespace {

namespace fs = std::filesystem;
using stitch_test::Bytes;
using stitch_test::ExifPlace;
using stitch_test::Record;

const fs::path kMediaDir = NIVARO_TEST_MEDIA_DIR;

// Test media are read afresh on each call, and read_file throws when one is absent, so a missing
// file can't pass as an empty input that also yields 1000.
Bytes plain_jpeg() { return stitch_test::read_file((kMediaDir / "pano_800x400.jpg").string()); }
// Any replacement for this file must keep moov after mdat, because add_to_moov_user_data throws
// otherwise.
Bytes plain_mp4() { return stitch_test::read_file((kMediaDir / "pano_640x320.mp4").string()); }

Bytes jpeg_with(const Bytes& block, ExifPlace place = ExifPlace::kFirst) {
  return stitch_test::insert_jpeg_segment(plain_jpeg(), stitch_test::exif_segment(block), place);
}

// The block goes in as the payload of a "cali" box under moov/udta, whereas
// minimal_mp4_with_user_data puts it straight into udta.
Bytes mp4_with(const Bytes& block) {
  return stitch_test::add_to_moov_user_data(plain_mp4(), stitch_test::mp4_box("cali", block));
}

// With declared_size left at -1, plaintext_block writes the true total. A given value changes only
// that header field: 4096 over camera_records(1) still leaves a plaintext of 78 bytes.
Bytes block_of(const std::vector<Record>& records, long declared_size = -1) {
  return stitch_test::carried_block(
      stitch_test::encipher_block(stitch_test::plaintext_block(records, declared_size)));
}

// A block whose last plaintext byte is pad (no valid PKCS#7 when 0 or > 16).
Bytes block_with_pad_byte(std::uint8_t pad) {
  Bytes plain = stitch_test::plaintext_block(stitch_test::camera_records(1));
  Bytes body(plain.begin() + 16, plain.end());
  // Rounds up past the record data, adding a full 16 bytes when it already ends on a boundary, so
  // setting the last byte never touches a record. Here 12 header bytes and 50 record bytes make
  // 62, which grows to 64.
  body.resize((body.size() / 16 + 1) * 16, 0x41);
  body.back() = pad;
  const Bytes key(stitch_test::kDefaultKey, stitch_test::kDefaultKey + 16);
  // Padding is off because the body must keep its own last byte. libcrypto then accepts only whole
  // 16-byte blocks, which the resize guarantees.
  return stitch_test::carried_block(
      stitch_test::openssl_encrypt("AES-128-ECB", key, {}, body, false));
}

// The carried block with its base64 "=" padding removed.
Bytes without_base64_padding(const Bytes& block) {
  Bytes out;
  for (std::uint8_t byte : block) {
    // Dropping every "=" is enough, since neither the marker nor the four spare bytes contain one.
    // The terminating zero stays.
    if (byte != '=') out.push_back(byte);
  }
  return out;
}

// Writes one tag-5 record per listed type, in list order, so {1, 2} and {2, 1} test which
// duplicate wins and {} leaves the type out.
std::vector<Record> records_with_type(std::initializer_list<std::uint32_t> types) {
  std::vector<Record> records = {{3, Bytes{'S', 'N'}}};
  for (std::uint32_t type : types) records.push_back({5, stitch_test::le32_bytes(type)});
  records.push_back({7, Bytes(28, 0)});
  return records;
}

// Gives each test a scratch directory and an environment without a calibration key, so the default
// key applies unless a test sets another.
class GetCameraType : public testing::Test {
 protected:
  void SetUp() override {
    unsetenv(stitch::kCalibrationKeyVariable);
    // The process id keeps test processes running at the same time out of each other's files.
    directory_ = fs::path(testing::TempDir()) / ("camera_type_" + std::to_string(getpid()));
    fs::create_directories(directory_);
  }
  void TearDown() override {
    // The error_code overload keeps a failed removal from throwing out of TearDown.
    std::error_code ignored;
    fs::remove_all(directory_, ignored);
    // KeySettingDecides leaves the variable set, and it would carry over to later tests in the
    // same process.
    unsetenv(stitch::kCalibrationKeyVariable);
  }
  std::string write(const std::string& name, const Bytes& data) {
    const std::string path = (directory_ / name).string();
    stitch_test::write_file(path, data);
    return path;
  }
  fs::path directory_;
};

struct FileCase {
  const char* name;
  // Deferred, so each file is built only when the loop reaches its case.
  std::function<Bytes()> make;
  int expected;
};

TEST_F(GetCameraType, CameraAndOtherFiles) {
  // The expected codes separate three failures: 1000 when no usable block is found, -1 when a
  // block is found but doesn't decipher, and 1015 when it deciphers but its declared size or type
  // is wrong.
  const std::vector<FileCase> cases = {
      {"single-lens photo, APP1 first", [] { return jpeg_with(stitch_test::camera_block(1)); }, 1},
      {"dual-lens photo, APP1 first", [] { return jpeg_with(stitch_test::camera_block(2)); }, 2},
      {"dual-lens photo, APP1 after APP0",
       [] { return jpeg_with(stitch_test::camera_block(2), ExifPlace::kAfterApp0); }, 2},
      {"single-lens video", [] { return mp4_with(stitch_test::camera_block(1)); }, 1},
      {"dual-lens video", [] { return mp4_with(stitch_test::camera_block(2)); }, 2},
      {"dual-lens minimal MP4",
       [] { return stitch_test::minimal_mp4_with_user_data(stitch_test::camera_block(2)); }, 2},
      {"plain JPEG", [] { return plain_jpeg(); }, 1000},
      {"JPEG with the block in APP1 after DQT",
       [] { return jpeg_with(stitch_test::camera_block(1), ExifPlace::kAfterDqt); }, 1000},
      {"MP4 without a block", [] { return plain_mp4(); }, 1000},
      {"BMP", [] { return stitch_test::read_file((kMediaDir / "plain_300x200.bmp").string()); },
       1000},
      {"empty file", [] { return Bytes{}; }, 1000},
      {"block enciphered with another key",
       [] { return jpeg_with(stitch_test::camera_block(1, "3141592653589793")); }, -1},
      {"pad byte 0", [] { return mp4_with(block_with_pad_byte(0)); }, -1},
      {"pad byte 17", [] { return jpeg_with(block_with_pad_byte(17)); }, -1},
      {"tag 5 holds 3", [] { return jpeg_with(block_of(records_with_type({3}))); }, 1015},
      {"tag 5 holds 0", [] { return mp4_with(block_of(records_with_type({0}))); }, 1015},
      {"tag 5 missing", [] { return jpeg_with(block_of(records_with_type({}))); }, 1015},
      {"two tag-5 records, 1 first",
       [] {
         return jpeg_with(block_of(records_with_type({1, 2})));
       },
       1},
      {"two tag-5 records, 2 first",
       [] {
         return jpeg_with(block_of(records_with_type({2, 1})));
       },
       2},
      {"declared size beyond the block",
       [] { return jpeg_with(block_of(stitch_test::camera_records(1), 4096)); }, 1015},
      {"base64 without = padding",
       [] { return jpeg_with(without_base64_padding(stitch_test::camera_block(2))); }, 2},
      {"marker without text",
       [] { return jpeg_with(Bytes(stitch_test::kMarker, stitch_test::kMarker + 16)); }, 1000},
  };
  for (const FileCase& c : cases) {
    const std::string path = write("case.bin", c.make());
    EXPECT_EQ(stitch::get_camera_type(path.c_str()), c.expected) << c.name;
  }
}

TEST_F(GetCameraType, BlocksCarryPaddingThatTheDecoderStopsAt) {
  // The cases above only test "=" handling if the text really ends in "=".
  const Bytes block = stitch_test::camera_block(2);
  // The dual-lens ciphertext is 1696 bytes, one more than a multiple of 3, so its base64 ends in
  // "==". Changing the record lengths could lose that.
  EXPECT_NE(std::find(block.begin(), block.end(), '='), block.end());
}

TEST_F(GetCameraType, NoPathOrMissingFile) {
  EXPECT_EQ(stitch::get_camera_type(nullptr), 1000);
  EXPECT_EQ(stitch::get_camera_type((directory_ / "missing.jpg").c_str()), 1000);
}

TEST_F(GetCameraType, KeySettingDecides) {
  const std::string own_key =
      write("own_key.jpg", jpeg_with(stitch_test::camera_block(2, "1234567890123456")));
  const std::string default_key = write("default_key.jpg", jpeg_with(stitch_test::camera_block(2)));
  // The variable changes between calls within one process, so a key cached from an earlier call
  // would fail this test.
  setenv(stitch::kCalibrationKeyVariable, "1234567890123456", 1);
  EXPECT_EQ(stitch::get_camera_type(own_key.c_str()), 2);
  EXPECT_EQ(stitch::get_camera_type(default_key.c_str()), -1);
  // A refused key fails the call; the default is not used in its place.
  setenv(stitch::kCalibrationKeyVariable, "27182818", 1);
  testing::internal::CaptureStderr();
  EXPECT_EQ(stitch::get_camera_type(default_key.c_str()), -1);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("NIVARO_CALIBRATION_KEY"),
            std::string::npos);
}

// Cutting a camera file anywhere gives a clean failure or, past the block,
// the right answer; never a crash or a read past the end.
TEST_F(GetCameraType, TruncatedCameraFiles) {
  const Bytes jpeg = jpeg_with(stitch_test::camera_block(1));
  const Bytes mp4 = mp4_with(stitch_test::camera_block(2));
  // SOI takes 2 bytes, the segment marker and length 4, and "Exif" with two zeros 6. The carried
  // block adds 109, so the end is at 121 and the last cut at 119.
  const std::size_t jpeg_block_end = 2 + 4 + 6 + stitch_test::camera_block(1).size();
  for (std::size_t cut = 0; cut < jpeg_block_end; cut += 7) {
    const std::string path =
        write("cut.jpg", Bytes(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(cut)));
    EXPECT_EQ(stitch::get_camera_type(path.c_str()), 1000) << "JPEG cut at " << cut;
  }
  std::size_t moov = 0;
  std::size_t moov_size = 0;
  ASSERT_TRUE(stitch_test::find_top_level_box(mp4, "moov", moov, moov_size));
  // Starts shortly before moov, which needs at least 100 bytes ahead of it because the subtraction
  // is unsigned. Every cut loses at least the last byte of the file.
  for (std::size_t cut = moov - 100; cut < mp4.size(); cut += 13) {
    const std::string path =
        write("cut.mp4", Bytes(mp4.begin(), mp4.begin() + static_cast<std::ptrdiff_t>(cut)));
    const int result = stitch::get_camera_type(path.c_str());
    EXPECT_TRUE(result == 1000 || result == -1) << "MP4 cut at " << cut << ": " << result;
  }
}

// ffprobe (an outside reader) still takes the spliced files as valid media,
// so the builders make camera files, not just byte strings our reader likes.
TEST_F(GetCameraType, SplicedFilesStayValidForFfprobe) {
  const std::vector<std::pair<std::string, Bytes>> files = {
      {"camera.mp4", mp4_with(stitch_test::camera_block(2))},
      {"camera.jpg", jpeg_with(stitch_test::camera_block(1), ExifPlace::kAfterApp0)},
  };
  for (const auto& [name, data] : files) {
    const std::string path = write(name, data);
    const std::string command =
        "ffprobe -v error -show_entries stream=width,height -of csv=p=0 '" + path + "' 2>&1";
    // Starts as a failure, so a status that is never filled in can't pass for success.
    int status = -1;
    const std::string output = testing_support::command_output(command, &status);
    EXPECT_EQ(status, 0) << name << ": " << output;
    EXPECT_NE(output.find(name == "camera.mp4" ? "640,320" : "800,400"), std::string::npos)
        << output;
  }
}

}  // namespace
