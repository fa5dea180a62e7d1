// synth_trans_calibrated: a caller that has read the source's calibration
// hands it to the library, which then stitches with it and never reads the
// source's block; what it is given is checked as the block's records are.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "convert_test_support.h"
#include "libconvert/convert_api.h"
#include "stitch/calibration.h"
#include "stitch/panorama_source.h"
#include "stitch/result_codes.h"

namespace {

using namespace convert_test;

// Checks that a calibration passed in by the caller takes the place of the one stored in the
// source video. The helpers build a stitching command line, read a calibration out of an intact
// camera file and make a copy whose block is spoiled. The tests turn a calibration into the
// library's C form with CalibrationArgument, run conversions into a fresh OutputFolder and compare
// results through the MD5 of the decoded video. Other cases cover refused calibrations and the
// null pointer, which falls back to the source's block.
std::vector<std::string> dewarp(const std::string& in, const std::string& out,
                                const std::string& length) {
  return {"ffmpeg", "-d", "-ss", "00:00:00", "-i", in, "-t", length, "-b:v", "4096k",
          "-preset", "ultrafast", out};
}

// synth_trans_calibrated with arguments as the vector.
int synth_trans_calibrated(const std::vector<std::string>& arguments,
                           const convert_calibration* calibration) {
  // The export is optional, so its slot may be null, and calling through it would crash.
  // ADD_FAILURE does not leave the function, hence the explicit return.
  if (library().synth_trans_calibrated == nullptr) {
    ADD_FAILURE() << "libconvert.so has no synth_trans_calibrated";
    return 1;
  }
  // The entry point takes writable char pointers, so it gets copies of the const strings. The
  // pointers refer into these copies, which must stay unchanged until the call returns.
  std::vector<std::string> copies = arguments;
  std::vector<char*> vector;
  for (std::string& argument : copies) vector.push_back(argument.data());
  return library().synth_trans_calibrated(static_cast<int>(vector.size()), vector.data(), 0, 0, 0,
                                          calibration);
}

// A failed read is recorded without ending the test, because gtest's ASSERT macros cannot be used
// in a function that returns a value.
stitch::CameraCalibration calibration_of(const std::string& path) {
  stitch::CameraCalibration calibration;
  EXPECT_TRUE(stitch::read_camera_calibration(path.c_str(), stitch::CarrierKind::kMp4, calibration))
      << path;
  return calibration;
}

// A copy of a camera video whose calibration block no reader finds.
std::string copy_without_block(const OutputFolder& folder, const std::string& source) {
  // The name is fixed and copy_file throws when the target exists, so call this once per folder.
  const std::string copy = folder.file("no-block.mp4");
  std::filesystem::copy_file(source, copy);
  EXPECT_TRUE(spoil_calibration_marker(copy));
  // Proves the block is out of reach; otherwise a later success could come from the block instead
  // of the given calibration.
  EXPECT_EQ(stitch::get_camera_type(copy.c_str()), stitch::kErrNoCalibration);
  return copy;
}

struct CameraCase {
  const char* name;
  const char* length;
};

class CalibratedRun : public testing::TestWithParam<CameraCase> {};

TEST_P(CalibratedRun, ASourceWithoutItsBlockConvertsAsTheBlockWouldHaveIt) {
  const std::string source = media(GetParam().name);
  const OutputFolder folder;
  const std::string broken = copy_without_block(folder, source);
  // Read from the intact source, since the copy no longer yields a calibration.
  const conversion::CalibrationArgument calibration(calibration_of(source));
  ASSERT_NE(calibration.get(), nullptr);

  // The control run: the same copy is refused without help, so the later success must come from
  // the calibration passed in.
  EXPECT_EQ(synth_trans(dewarp(broken, folder.file("alone.mp4"), GetParam().length)),
            CONVERT_ERR_NOT_CAMERA_FILE)
      << "without the calibration the library cannot stitch the copy";
  EXPECT_FALSE(std::filesystem::exists(folder.file("alone.mp4")));
  ASSERT_EQ(synth_trans(dewarp(source, folder.file("read.mp4"), GetParam().length)), CONVERT_OK);
  ASSERT_EQ(synth_trans_calibrated(dewarp(broken, folder.file("given.mp4"), GetParam().length),
                                   calibration.get()),
            CONVERT_OK);
  const std::string read = decoded_video_md5(folder.file("read.mp4"));
  // Two failed hash commands could return equal text, so a real hash is required before the
  // comparison.
  EXPECT_NE(read.find("MD5="), std::string::npos) << read;
  EXPECT_EQ(decoded_video_md5(folder.file("given.mp4")), read)
      << "the given calibration makes the panorama the block makes";
}

INSTANTIATE_TEST_SUITE_P(
    EachCamera, CalibratedRun,
    testing::Values(CameraCase{"dual_640x320.mp4", "00:00:00.5"},
                    CameraCase{"single_still_1280x720.mp4", "00:00:00.3"}),
    [](const testing::TestParamInfo<CameraCase>& test) {
      // Keeps the text before the first underscore: "dual_640x320.mp4" gives "dual". gtest needs
      // unique names, so a second file starting with "dual_" would clash.
      return std::string(test.param.name).substr(0, std::string(test.param.name).find('_'));
    });

TEST(CalibratedRunOf, TheGivenCalibrationIsTheOneUsedEvenWhenTheSourceHasItsOwn) {
  const std::string source = media("dual_640x320.mp4");
  const OutputFolder folder;
  stitch::CameraCalibration moved = calibration_of(source);
  // Moving one lens centre by 40 changes the stitched picture. Were the source's own block used,
  // both runs would decode to the same hash.
  moved.dual.lens1_centre_x += 40.0f;
  const conversion::CalibrationArgument calibration(moved);
  ASSERT_EQ(synth_trans(dewarp(source, folder.file("read.mp4"), "00:00:00.5")), CONVERT_OK);
  ASSERT_EQ(synth_trans_calibrated(dewarp(source, folder.file("given.mp4"), "00:00:00.5"),
                                   calibration.get()),
            CONVERT_OK);
  EXPECT_NE(decoded_video_md5(folder.file("given.mp4")), decoded_video_md5(folder.file("read.mp4")));
}

TEST(CalibratedRunOf, AnUnusableCalibrationIsNoCameraFileAndANullOneReadsTheBlock) {
  const std::string source = media("dual_640x320.mp4");
  const OutputFolder folder;
  const std::vector<unsigned char> single(stitch::kSingleLensCalibrationSize);
  const std::vector<unsigned char> dual(stitch::kDualLensCalibrationPaddedSize);
  struct Case {
    const char* name;
    convert_calibration calibration;
  };
  // The length 65536 + kDualLensCalibrationSize would look valid if cut to 16 bits, so it must be
  // compared at full width.
  const Case cases[] = {
      {"unknown camera type", {3, dual.data(), stitch::kDualLensCalibrationSize}},
      {"no camera type", {0, dual.data(), stitch::kDualLensCalibrationSize}},
      {"dual-lens type, single-lens record", {2, single.data(), stitch::kSingleLensCalibrationSize}},
      {"single-lens type, dual-lens record", {1, dual.data(), stitch::kDualLensCalibrationSize}},
      {"dual-lens record a byte short", {2, dual.data(), stitch::kDualLensCalibrationSize - 1}},
      {"record length beyond a record's", {2, dual.data(), 65536 + stitch::kDualLensCalibrationSize}},
      {"negative record length", {2, dual.data(), -1}},
      {"no record", {2, nullptr, stitch::kDualLensCalibrationSize}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(synth_trans_calibrated(dewarp(source, folder.file("out.mp4"), "00:00:00.2"),
                                     &c.calibration),
              CONVERT_ERR_NOT_CAMERA_FILE);
    // An empty folder also lets the next case reuse out.mp4; a leftover file would be refused as a
    // taken output name instead.
    EXPECT_TRUE(folder.entries().empty());
  }
  // Without -d no calibration is needed, nor looked at.
  EXPECT_EQ(synth_trans_calibrated({"ffmpeg", "-i", source, "-t", "00:00:00.2", "-b:v", "1000k",
                                    "-preset", "ultrafast", folder.file("plain.mp4")},
                                   &cases[0].calibration),
            CONVERT_OK);
  // Given none, the library reads the source's own block.
  EXPECT_EQ(synth_trans_calibrated(dewarp(source, folder.file("read.mp4"), "00:00:00.2"), nullptr),
            CONVERT_OK);
  // With neither a given calibration nor a readable block the run must fail, which shows that null
  // really leads to the source's block.
  const std::string broken = copy_without_block(folder, source);
  EXPECT_EQ(synth_trans_calibrated(dewarp(broken, folder.file("broken.mp4"), "00:00:00.2"), nullptr),
            CONVERT_ERR_NOT_CAMERA_FILE);
}

// A null result matters to callers: passed on to the library, it means "read the source's block".
TEST(CalibrationArgument, IsNullForACalibrationWithoutACameraType) {
  EXPECT_EQ(conversion::CalibrationArgument(stitch::CameraCalibration{}).get(), nullptr);
  stitch::CameraCalibration single;
  single.camera_type = stitch::kCameraSingleLens;
  const conversion::CalibrationArgument given(single);
  ASSERT_NE(given.get(), nullptr);
  // The literal 1 pins the number that crosses the C interface, independently of the stitch
  // constant.
  EXPECT_EQ(given.get()->camera_type, 1);
  EXPECT_EQ(given.get()->lens_record_length, stitch::kSingleLensCalibrationSize);
}

}  // namespace
