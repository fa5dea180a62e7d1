// read_photo_calibration on photos carrying hand-made blocks (enciphered by
// libcrypto): the order of its checks and the lens values it hands over.
#include <gtest/gtest.h>

#include <filesystem>

#include "stitch/photo_calibration.h"
#include "stitch/result_codes.h"
#include "test_bytes.h"

namespace {

namespace fs = std::filesystem;
using stitch_test::Bytes;
using stitch_test::Record;

const fs::path kMediaDir = NIVARO_TEST_MEDIA_DIR;

// An empty block means the sample photo is written unchanged, which is how the case without
// calibration is made. Otherwise the Exif segment goes in at the first place of a real JPEG.
std::string write_photo(const std::string& name, const Bytes& carried) {
  const Bytes plain = stitch_test::read_file((kMediaDir / "pano_800x400.jpg").string());
  const Bytes photo = carried.empty() ? plain
                                      : stitch_test::insert_jpeg_segment(
                                            plain, stitch_test::exif_segment(carried),
                                            stitch_test::ExifPlace::kFirst);
  const fs::path path = fs::path(::testing::TempDir()) / name;
  stitch_test::write_file(path.string(), photo);
  return path.string();
}

Bytes carried(const std::vector<Record>& records, const std::string& key = stitch_test::kDefaultKey) {
  return stitch_test::carried_block(
      stitch_test::encipher_block(stitch_test::plaintext_block(records), key));
}

// Replaces the data of a record that is already there; a tag missing from the list is not added.
// The list is taken by value, so the caller's records stay as they were and calls can be nested.
std::vector<Record> with(std::vector<Record> records, std::uint16_t tag, const Bytes& data) {
  for (Record& record : records)
    if (record.tag == tag) record.data = data;
  return records;
}

std::vector<Record> without(std::vector<Record> records, std::uint16_t tag) {
  std::erase_if(records, [tag](const Record& record) { return record.tag == tag; });
  return records;
}

struct ReaderCase {
  const char* name;
  Bytes block;
  int expected;
};

TEST(ReadPhotoCalibration, ResultOfEachBlock) {
  using stitch_test::camera_records;
  using stitch_test::le32_bytes;
  // Success returns the camera type itself, so these codes share one range with the errors. The
  // pairs of rows fix the limits: a text of 36 bytes passes and 37 does not, and an absent type
  // gives the same code as the unsupported value 3. The padded dual record is filled with the byte
  // 3 and still accepted, so its length is what counts here, not its content.
  const ReaderCase cases[] = {
      {"single", carried(camera_records(1)), stitch::kCameraSingleLens},
      {"dual", carried(camera_records(2)), stitch::kCameraDualLens},
      {"dual_padded", carried(with(camera_records(2), 7, Bytes(1656, 3))), stitch::kCameraDualLens},
      {"no_block", Bytes{}, stitch::kErrNoCalibration},
      {"other_key", carried(camera_records(2), "0000000000000000"), stitch::kResultDecryptionFailed},
      // The text is checked first, then the type's value, then the lens record.
      {"type3_with_text", carried(with(camera_records(1), 5, le32_bytes(3))),
       stitch::kPhotoErrCameraType},
      {"type3_without_text", carried(without(with(camera_records(1), 5, le32_bytes(3)), 3)),
       stitch::kPhotoErrTextRecord},
      {"text_37", carried(with(camera_records(2), 3, Bytes(37, 'x'))), stitch::kPhotoErrTextRecord},
      {"text_36", carried(with(camera_records(2), 3, Bytes(36, 'x'))), stitch::kCameraDualLens},
      {"no_type", carried(without(camera_records(2), 5)), stitch::kPhotoErrCameraType},
      {"no_lens", carried(without(camera_records(2), 7)), stitch::kPhotoErrLensRecord},
      {"single_with_dual_record", carried(with(camera_records(1), 7, Bytes(1652, 1))),
       stitch::kPhotoErrLensRecord},
      {"dual_with_single_record", carried(with(camera_records(2), 7, Bytes(28, 1))),
       stitch::kPhotoErrLensRecord},
  };
  for (const ReaderCase& c : cases) {
    // A fresh object for each case keeps values read from one photo from reaching the next.
    stitch::PhotoCalibration calibration;
    EXPECT_EQ(stitch::read_photo_calibration(write_photo(std::string(c.name) + ".jpg", c.block).c_str(),
                                             calibration),
              c.expected)
        << c.name;
  }
  stitch::PhotoCalibration calibration;
  EXPECT_EQ(stitch::read_photo_calibration(nullptr, calibration), stitch::kErrNoCalibration);
  EXPECT_EQ(stitch::read_photo_calibration("/nonexistent/photo.jpg", calibration),
            stitch::kErrNoCalibration);
}

TEST(ReadPhotoCalibration, HandsOverTheLensValuesOfTheType) {
  // The four leading zeros fill the 16 bytes in front of the lens values, so the record has the
  // required 28 bytes and centre x starts at offset 16. The three values differ, so a mix-up of
  // fields would show.
  const Bytes single_record = stitch_test::float_bytes({0, 0, 0, 0, 960.5f, 540.25f, 700.0f});
  stitch::PhotoCalibration calibration;
  ASSERT_EQ(stitch::read_photo_calibration(
                write_photo("values.jpg",
                            carried(with(stitch_test::camera_records(1), 7, single_record)))
                    .c_str(),
                calibration),
            stitch::kCameraSingleLens);
  EXPECT_EQ(calibration.camera_type, stitch::kCameraSingleLens);
  EXPECT_FLOAT_EQ(calibration.single.centre_x, 960.5f);
  EXPECT_FLOAT_EQ(calibration.single.centre_y, 540.25f);
  EXPECT_FLOAT_EQ(calibration.single.radius, 700.0f);
}

}  // namespace
