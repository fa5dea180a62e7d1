// The lens-map entry points that read a camera file: every result code of
// the chain carrier -> marker -> base64 -> decryption -> records, on files
// built here with libcrypto as the camera's cipher.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "camera_file_builder.h"
#include "test_bytes.h"
#include "stitch/dual_lens_map.h"
#include "stitch/result_codes.h"
#include "stitch/single_lens_map.h"

namespace stitch {
namespace {

using stitch_test::Bytes;
using stitch_test::Record;

// The record is 16 filler bytes followed by three 4-byte floats, 28 bytes in all: centre x at
// offset 16, centre y at 20 and the radius at 24. The cases below rely on this exact length,
// because a record one byte shorter has to be refused.
Bytes single_lens_record(float centre_x, float centre_y, float radius) {
  Bytes record(16, 0xA5);  // bytes the engine does not interpret
  stitch_test::append(record, stitch_test::float_bytes({centre_x, centre_y, radius}));
  return record;
}

// The braces zero the struct first, so seam entries past the three filled in the loop are zero
// both here and in the record written from it. The success cases need these values to be
// acceptable to the engine; changing the curve selector to 7, for example, turns a built map into
// kErrLensRecord.
DualLensCalibration dual_lens_values() {
  DualLensCalibration c{};
  c.field_of_view = 204.0f;
  c.curve_selector = 1;
  c.lens1_centre_x = 480.4f;
  c.lens1_centre_y = 479.6f;
  c.lens1_radius = 465.0f;
  c.lens2_centre_x = 478.2f;
  c.lens2_centre_y = 481.9f;
  c.lens2_radius = 467.5f;
  c.radial_scale_base = 0.998f;
  c.seam_count = 3;
  for (int i = 0; i < 3; ++i) {
    // x takes the values 320, 960 and 1600. For i = 0 the entries are {320, 800, 322, 480} in
    // seam_a and {323, 470, 324, 790} in seam_b, so the two sets differ in every coordinate and
    // cannot be mistaken for one another.
    const float x = 320.0f + 640.0f * static_cast<float>(i);
    c.seam_a[i] = {x, 800.0f, x + 2.0f, 480.0f};
    c.seam_b[i] = {x + 3.0f, 470.0f, x + 4.0f, 790.0f};
  }
  return c;
}

// The 1652-byte record laid out field by field (plus padding bytes).
Bytes dual_lens_record(const DualLensCalibration& c, std::size_t size = 1652) {
  // Filler, field of view, curve selector, seven floats and the seam count take 12 + 4 + 4 + 28 +
  // 4 = 52 bytes. That leaves 1600 of the 1652 bytes for the two seam tables, at 16 bytes an
  // entry.
  Bytes record(12, 0x5A);
  stitch_test::append(record, stitch_test::float_bytes({c.field_of_view}));
  stitch_test::append_le32(record, static_cast<std::uint32_t>(c.curve_selector));
  stitch_test::append(record, stitch_test::float_bytes({c.lens1_centre_x, c.lens1_centre_y,
                                                        c.lens1_radius, c.lens2_centre_x,
                                                        c.lens2_centre_y, c.lens2_radius,
                                                        c.radial_scale_base}));
  stitch_test::append_le32(record, static_cast<std::uint32_t>(c.seam_count));
  // Both tables are written to their full capacity, not just up to seam_count, because the record
  // has a fixed length. The whole seam_a table comes before seam_b.
  for (const SeamControlEntry* set : {c.seam_a, c.seam_b})
    for (int i = 0; i < kMaxSeamEntries; ++i)
      stitch_test::append(record,
                          stitch_test::float_bytes({set[i].x0, set[i].y0, set[i].x1, set[i].y1}));
  // The resize can cut as well as pad: a size of 1651 drops the last byte of the seam data, while
  // 1656 and 1660 add four and eight bytes of 0xEE behind it.
  record.resize(size, 0xEE);
  return record;
}

// Tag 5 carries the camera type as a little-endian 32-bit number and tag 7 the lens record. The
// lens bytes are passed in unchecked, so a case can pair a type with a record of the wrong length
// or kind.
std::vector<Record> records(std::uint32_t type, const Bytes& lens) {
  return {{3, stitch_test::text_bytes("SN0001")},
          {5, stitch_test::le32_bytes(type)},
          {7, lens}};
}

// Runs the reading chain backwards: the records become a plaintext block, which is enciphered and
// then put into the form that a carrier holds. Passing a key other than the default gives a block
// that is well formed on the outside but cannot be deciphered with the key set for this suite.
Bytes carried(const std::vector<Record>& list, const std::string& key = stitch_test::kDefaultKey) {
  return stitch_test::carried_block(
      stitch_test::encipher_block(stitch_test::plaintext_block(list), key));
}

// Only the JPEG start marker, the Exif segment and the end marker are written. There is no image
// data, so a map built from such a file shows that the entry points need nothing but the segment.
Bytes photo(const Bytes& block) {
  return stitch_test::concat({Bytes{0xFF, 0xD8}, stitch_test::exif_segment(block), Bytes{0xFF, 0xD9}});
}

Bytes video(const Bytes& block) { return stitch_test::minimal_mp4_with_user_data(block); }

class LensMapFiles : public testing::Test {
 protected:
  // Runs once, before the first test of the suite, and replaces a value already present in the
  // environment. It has to be the key that carried() uses by default, or the success cases would
  // end in kErrDecryption.
  static void SetUpTestSuite() { setenv("NIVARO_CALIBRATION_KEY", stitch_test::kDefaultKey, 1); }

  void SetUp() override {
    // The process id keeps test processes running at the same time apart. Tests within one process
    // reuse the same path, which works because TearDown removes the folder with its files after
    // each of them.
    directory_ = std::filesystem::temp_directory_path() /
                 ("nivaro-lens-map-files-" + std::to_string(getpid()));
    std::filesystem::create_directories(directory_);
  }
  void TearDown() override { std::filesystem::remove_all(directory_); }

  std::string file(const std::string& name, const Bytes& content) {
    const std::string path = (directory_ / name).string();
    stitch_test::write_file(path, content);
    return path;
  }

  std::filesystem::path directory_;
  std::unique_ptr<LensMap> map_a_ = std::make_unique<LensMap>();
  std::unique_ptr<LensMap> map_b_ = std::make_unique<LensMap>();
};

// One failing (or succeeding) block, carried by a photo and by a video, and
// the result of each single-lens entry point.
struct SingleCase {
  const char* name;
  Bytes block;
  int photo_result;  // build_single_lens_map_from_photo on the JPEG
  int video_result;  // build_single_lens_map_from_video on the MP4
};

TEST_F(LensMapFiles, SingleLensEntryPointsReportEachStep) {
  const Bytes lens = single_lens_record(960.0f, 540.0f, 540.0f);
  // The text after the marker consists of base64 padding only, so there is a marker to find but
  // nothing to decode. This separates kErrEmptyBase64 from kErrNoMarker.
  Bytes no_text(stitch_test::kMarker, stitch_test::kMarker + 16);
  stitch_test::append(no_text, Bytes{1, 0, 0, 0, '=', '=', 0});
  // The rows follow the order of the chain, and each block is good up to the step it is meant to
  // fail at. The row without tag 5, for instance, still has a valid lens record, so its result can
  // only come from the missing type.
  const std::vector<SingleCase> cases = {
      {"no marker", stitch_test::text_bytes("MM no block here"), kErrNoMarker, kErrNoMarker},
      {"empty text", no_text, kErrEmptyBase64, kErrEmptyBase64},
      {"other key", carried(records(1, lens), "0000000000000000"), kErrDecryption,
       kErrDecryption},
      {"no tag 5", carried({{3, {'x'}}, {7, lens}}), kErrNoCameraTypeRecord,
       kErrNoCameraTypeRecord},
      {"no tag 7", carried({{5, stitch_test::le32_bytes(1)}}), kErrLensRecord, kErrLensRecord},
      {"tag 7 of 27 bytes", carried(records(1, Bytes(lens.begin(), lens.end() - 1))),
       kErrLensRecord, kErrLensRecord},
      {"dual-lens record", carried(records(1, dual_lens_record(dual_lens_values()))),
       kErrLensRecord, kErrLensRecord},
      // The size check fails, so the block has no records at all.
      {"declared size too large",
       stitch_test::carried_block(stitch_test::encipher_block(
           stitch_test::plaintext_block(records(1, lens), 5000))),
       kErrNoCameraTypeRecord, kErrNoCameraTypeRecord},
  };
  for (const SingleCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string jpeg = file("single.jpg", photo(c.block));
    const std::string mp4 = file("single.mp4", video(c.block));
    // Capture starts after the files are written and ends after both calls, so the text compared
    // below is what the two entry points printed together.
    testing::internal::CaptureStdout();
    EXPECT_EQ(build_single_lens_map_from_photo(jpeg.c_str(), 1440, 1080, map_a_.get()),
              c.photo_result);
    EXPECT_EQ(build_single_lens_map_from_video(mp4.c_str(), 1440, 1080, map_a_.get()),
              c.video_result);
    const std::string printed = testing::internal::GetCapturedStdout();
    // Each of the two calls prints the message once, hence the doubled line. The other failures
    // must stay silent on standard output.
    if (c.photo_result == kErrNoCameraTypeRecord)
      EXPECT_EQ(printed, "could not find camera type\ncould not find camera type\n");
    else
      EXPECT_EQ(printed, "");
  }
}

// The block itself is good, so only the path and the kind of file decide the result. A null path
// gives kErrNoCalibration, while a missing file gives the same code as a file of the wrong kind:
// the payload error of the entry point that was called.
TEST_F(LensMapFiles, SingleLensEntryPointsNeedTheirOwnCarrier) {
  const Bytes block = carried(records(1, single_lens_record(960.0f, 540.0f, 540.0f)));
  const std::string jpeg = file("single.jpg", photo(block));
  const std::string mp4 = file("single.mp4", video(block));
  const std::string missing = (directory_ / "missing.mp4").string();
  EXPECT_EQ(build_single_lens_map_from_video(nullptr, 1440, 1080, map_a_.get()),
            kErrNoCalibration);
  EXPECT_EQ(build_single_lens_map_from_photo(nullptr, 1440, 1080, map_a_.get()),
            kErrNoCalibration);
  EXPECT_EQ(build_single_lens_map_from_video(jpeg.c_str(), 1440, 1080, map_a_.get()),
            kErrNoVideoPayload);
  EXPECT_EQ(build_single_lens_map_from_photo(mp4.c_str(), 1440, 1080, map_a_.get()),
            kErrNoPhotoPayload);
  EXPECT_EQ(build_single_lens_map_from_video(missing.c_str(), 1440, 1080, map_a_.get()),
            kErrNoVideoPayload);
  EXPECT_EQ(build_single_lens_map_from_photo(missing.c_str(), 1440, 1080, map_a_.get()),
            kErrNoPhotoPayload);
}

// The file's record gives the same map as its values handed over directly,
// and a second call on the same file reports an unchanged lens. The tag-5
// value itself is not examined.
TEST_F(LensMapFiles, SingleLensMapFromAFileMatchesItsCalibration) {
  const SingleLensCalibration values{951.5f, 533.25f, 561.0f};
  auto expected = std::make_unique<LensMap>();
  build_single_lens_map(values, 1440, 1080, expected.get());
  // Building another lens in between means that the final build of the expected map also follows a
  // change of lens, just as the photo call on map_a_ does below.
  build_single_lens_map({1.0f, 1.0f, 100.0f}, 1440, 1080, expected.get());  // another lens
  build_single_lens_map(values, 1440, 1080, expected.get());
  const Bytes lens = single_lens_record(values.centre_x, values.centre_y, values.radius);
  for (std::uint32_t type : {1u, 3u}) {
    const std::string jpeg = file("single.jpg", photo(carried(records(type, lens))));
    const std::string mp4 = file("single.mp4", video(carried(records(type, lens))));
    // Puts a different lens in place before each pass. Without it the pass for type 3 would start
    // with the lens left by type 1, and the photo call would report kMapsBuilt instead of
    // kMapsBuiltChanged.
    build_single_lens_map({2.0f, 2.0f, 200.0f}, 1440, 1080, map_a_.get());
    EXPECT_EQ(build_single_lens_map_from_photo(jpeg.c_str(), 1440, 1080, map_a_.get()),
              kMapsBuiltChanged);
    EXPECT_EQ(build_single_lens_map_from_video(mp4.c_str(), 1440, 1080, map_a_.get()),
              kMapsBuilt);
    // Exact comparison is possible because the record stores the same float bits that were handed
    // over directly. ASSERT stops at the first differing point rather than reporting thousands of
    // them.
    for (int i = 0; i < kMapColumns * kSingleLensMapRows; ++i) {
      ASSERT_EQ(map_a_->points[i].x, expected->points[i].x) << i;
      ASSERT_EQ(map_a_->points[i].y, expected->points[i].y) << i;
    }
  }
}

struct DualCase {
  const char* name;
  Bytes block;
  int result;  // the same for both entry points
};

// Length and content of the lens record are both judged: 1652 and 1656 bytes are accepted, 1651
// and 1660 are not, and a record of the right length with curve selector 7 is refused with the
// same kErrLensRecord. Accepted blocks give plain kMapsBuilt from both entry points, also on the
// first build into these maps.
TEST_F(LensMapFiles, DualLensEntryPointsReportEachStep) {
  DualLensCalibration bad_curve = dual_lens_values();
  bad_curve.curve_selector = 7;
  const Bytes lens = dual_lens_record(dual_lens_values());
  const std::vector<DualCase> cases = {
      {"no marker", stitch_test::text_bytes("nothing to see"), kErrNoMarker},
      {"other key", carried(records(2, lens), "1234567890123456"), kErrDecryption},
      {"no tag 5", carried({{7, lens}}), kErrNoCameraTypeRecord},
      {"no tag 7", carried({{5, stitch_test::le32_bytes(2)}}), kErrLensRecord},
      {"tag 7 of 1651 bytes", carried(records(2, dual_lens_record(dual_lens_values(), 1651))),
       kErrLensRecord},
      {"tag 7 of 1660 bytes", carried(records(2, dual_lens_record(dual_lens_values(), 1660))),
       kErrLensRecord},
      {"single-lens record", carried(records(2, single_lens_record(1, 2, 3))), kErrLensRecord},
      {"curve selector 7", carried(records(2, dual_lens_record(bad_curve))), kErrLensRecord},
      {"1652 bytes", carried(records(2, lens)), kMapsBuilt},
      {"1656 bytes", carried(records(2, dual_lens_record(dual_lens_values(), 1656))), kMapsBuilt},
      {"tag 5 holding 3", carried(records(3, lens)), kMapsBuilt},
  };
  for (const DualCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string jpeg = file("dual.jpg", photo(c.block));
    const std::string mp4 = file("dual.mp4", video(c.block));
    EXPECT_EQ(build_dual_lens_maps_from_photo(jpeg.c_str(), 1920, 960, map_a_.get(),
                                              map_b_.get()),
              c.result);
    EXPECT_EQ(build_dual_lens_maps_from_video(mp4.c_str(), 1920, 960, map_a_.get(),
                                              map_b_.get()),
              c.result);
  }
}

TEST_F(LensMapFiles, DualLensMapsFromAFileMatchTheirCalibration) {
  auto expected_a = std::make_unique<LensMap>();
  auto expected_b = std::make_unique<LensMap>();
  ASSERT_EQ(build_dual_lens_maps(dual_lens_values(), 2880, 1440, expected_a.get(),
                                 expected_b.get()),
            kMapsBuilt);
  // The padded form of the record is used on purpose here: its four trailing bytes must not
  // influence the maps, which have to equal those built from the bare values.
  const std::string mp4 =
      file("dual.mp4", video(carried(records(2, dual_lens_record(dual_lens_values(), 1656)))));
  ASSERT_EQ(build_dual_lens_maps_from_video(mp4.c_str(), 2880, 1440, map_a_.get(),
                                            map_b_.get()),
            kMapsBuilt);
  for (int i = 0; i < kMapColumns * kDualLensMapRows; ++i) {
    ASSERT_EQ(map_a_->points[i].x, expected_a->points[i].x) << i;
    ASSERT_EQ(map_b_->points[i].y, expected_b->points[i].y) << i;
  }
}

// The frame size is checked before the path: even a null path gives 1014.
TEST_F(LensMapFiles, DualLensEntryPointsCheckTheSizeFirst) {
  const std::string jpeg = file("dual.jpg", photo(carried(records(2, dual_lens_record(dual_lens_values())))));
  EXPECT_EQ(build_dual_lens_maps_from_video(nullptr, 1920, 1080, map_a_.get(), map_b_.get()),
            kErrOutputSize);
  EXPECT_EQ(build_dual_lens_maps_from_photo(nullptr, 1920, 1080, map_a_.get(), map_b_.get()),
            kErrOutputSize);
  // This photo holds a good dual-lens block, yet the frame size alone decides the result. The
  // sizes that pass in these tests, 1920x960 and 2880x1440, are twice as wide as high; 1440x1080
  // is not.
  EXPECT_EQ(build_dual_lens_maps_from_photo(jpeg.c_str(), 1440, 1080, map_a_.get(),
                                            map_b_.get()),
            kErrOutputSize);
  EXPECT_EQ(build_dual_lens_maps_from_video(nullptr, 1920, 960, map_a_.get(), map_b_.get()),
            kErrNoCalibration);
  EXPECT_EQ(build_dual_lens_maps_from_photo(nullptr, 1920, 960, map_a_.get(), map_b_.get()),
            kErrNoCalibration);
  // No payload at all: the video code, whichever carrier was asked.
  EXPECT_EQ(build_dual_lens_maps_from_video(jpeg.c_str(), 1920, 960, map_a_.get(),
                                            map_b_.get()),
            kErrNoVideoPayload);
  // The single-lens photo entry point answers kErrNoPhotoPayload when given an MP4, so the two
  // families differ here and callers cannot treat their codes alike.
  const std::string mp4 = file("plain.mp4", stitch_test::minimal_mp4_with_user_data({}));
  EXPECT_EQ(build_dual_lens_maps_from_photo(mp4.c_str(), 1920, 960, map_a_.get(), map_b_.get()),
            kErrNoVideoPayload);
}

}  // namespace
}  // namespace stitch
