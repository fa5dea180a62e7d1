// The converter's check of a chosen file on the simulator's camera files:
// its answer, the record it keeps for the conversion, and the calibration
// block deciphered once however the check is asked.
#include "converter/source_check.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "converter/convert_one_file.h"
#include "stitch/calibration.h"
#include "stitch/photo_job.h"
#include "support/spoiled_calibration.h"
#include "stitch/lens_maps.h"
#include "stitch/result_codes.h"

namespace {

const std::string kSim = NIVARO_SIM_MEDIA_DIR;
const std::string kMedia = NIVARO_TEST_MEDIA_DIR;

TEST(ConverterSourceCheck, KeepsTheRecordItReadOnce) {
  const struct {
    std::string path;
    bool photo;
    SourceCheck check;
    int cameraType, width, height;
    long deciphered;
  } cases[] = {
      {kSim + "/single_photo_1440x1080.jpg", true, SourceCheck::kReady, 1, 1440, 1080, 1},
      {kSim + "/dual_video_1920x960_seam.mp4", false, SourceCheck::kReady, 2, 1920, 960, 1},
      {kSim + "/single_video_1920x1080.mp4", false, SourceCheck::kReady, 1, 1920, 1080, 1},
      {kSim + "/dual_photo_no_lens.jpg", true, SourceCheck::kMapCheckFailed, 2, 960, 480, 1},
      {kSim + "/dual_photo_other_key.jpg", true, SourceCheck::kNotCameraFile, -1, 960, 480, 1},
      {kMedia + "/pano_3840x1920.mp4", false, SourceCheck::kNotCameraFile, 1000, 3840, 1920, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    stitch::PanoramaSourceRecord record;
    const long before = stitch::calibration_blocks_decoded();
    EXPECT_EQ(PrepareSource(c.path, c.photo, record), c.check);
    EXPECT_EQ(stitch::calibration_blocks_decoded() - before, c.deciphered);
    EXPECT_EQ(PrepareSource(c.path, c.photo), c.check) << "the overload without a record";
    EXPECT_EQ(stitch::calibration_blocks_decoded() - before, 2 * c.deciphered);
    EXPECT_EQ(record.camera_type, c.cameraType);
    EXPECT_EQ(record.facts.width, c.width) << "MediaInfo's size";
    EXPECT_EQ(record.facts.height, c.height);
    EXPECT_EQ(record.photo, c.photo);
    if (c.check != SourceCheck::kReady) continue;
    EXPECT_EQ(record.calibration.camera_type, c.cameraType);
    stitch::LensMap mapA{}, mapB{};
    ASSERT_EQ(stitch::build_lens_maps(c.path.c_str(), c.photo, c.cameraType, c.width, c.height,
                                      &mapA, &mapB),
              stitch::kMapsBuilt);
    // A single-lens map fills its 49 rows; the buffer's last rows are not its own.
    const int rows = c.cameraType == stitch::kCameraDualLens ? stitch::kDualLensMapRows
                                                             : stitch::kSingleLensMapRows;
    const std::size_t filled = sizeof(stitch::MapPoint) * stitch::kMapColumns * rows;
    EXPECT_EQ(std::memcmp(record.map_a.get(), &mapA, filled), 0);
    if (c.cameraType == stitch::kCameraDualLens) {
      EXPECT_EQ(std::memcmp(record.map_b.get(), &mapB, filled), 0);
    }
  }
}

// A photo's conversion deciphers the block once, in the check: the photo
// job stitches from the check's record, so a block spoilt after the check
// no longer matters (the job reading it again would refuse the photo).
TEST(ConverterSourceCheck, APhotoIsStitchedFromTheRecordOfItsCheck) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("record-photo-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const std::string source = (folder / "camera.jpg").string();
  std::filesystem::copy_file(kSim + "/dual_photo_1920x960_plain.jpg", source);
  const long before = stitch::calibration_blocks_decoded();
  stitch::PanoramaSourceRecord record;
  ASSERT_EQ(PrepareSource(source, true, record), SourceCheck::kReady);
  ASSERT_TRUE(testing_support::spoil_calibration_marker(source));
  const ConversionRequest request{source, folder.string() + "/", 0, 0, 0, 100};
  const ConversionOutcome outcome = ConvertCheckedPhoto(request, CheckedCalibrationOf(record));
  EXPECT_EQ(stitch::calibration_blocks_decoded() - before, 1);
  ASSERT_EQ(outcome.end, ConversionEnd::kConverted) << outcome.message;
  EXPECT_EQ(outcome.outputPath, (folder / "camera_Nivaro360_0.jpg").string());
  EXPECT_TRUE(std::filesystem::is_regular_file(outcome.outputPath));
  // The job on its own reads the spoilt block and refuses the photo.
  EXPECT_NE(stitch::stitch_photo(source.c_str(), (folder / "again.jpg").c_str(), 0, 0, 0),
            stitch::kPhotoJobDone);
  std::filesystem::remove_all(folder);
}

}  // namespace
