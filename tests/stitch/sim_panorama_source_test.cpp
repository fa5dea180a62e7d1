// The panorama source record against the engine's own entry points: for
// every kind of file, the camera type get_camera_type gives, the maps
// build_lens_maps builds (byte for byte) and its result, and a block read
// and deciphered once.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "sim_test_support.h"
#include "stitch/calibration.h"
#include "stitch/lens_maps.h"
#include "stitch/panorama_source.h"
#include "stitch/photo_calibration.h"
#include "stitch/result_codes.h"

namespace stitch {
namespace {

struct SourceCase {
  const char* path;
  bool photo;
  int width;
  int height;
  int camera_type;  // get_camera_type's value
  int maps_result;  // build_lens_maps' result (the record's)
  long deciphered;  // blocks the record deciphers
};

std::ostream& operator<<(std::ostream& out, const SourceCase& c) {
  return out << c.path << (c.photo ? " as photo " : " as video ") << c.width << "x" << c.height;
}

std::string sim(const char* name) { return sim_test::media(name); }
std::string plain(const char* name) { return std::string(NIVARO_TEST_MEDIA_DIR) + "/" + name; }

std::string path_of(const SourceCase& c) {
  const std::string name = c.path;
  return name.rfind("plain:", 0) == 0 ? plain(c.path + 6) : sim(c.path);
}

const SourceCase kCases[] = {
    {"single_photo_1440x1080.jpg", true, 1440, 1080, 1, kMapsBuilt, 1},
    {"single_video_1920x1080.mp4", false, 1920, 1080, 1, kMapsBuilt, 1},
    {"single_photo_1944x1080.jpg", true, 1944, 1080, 1, kMapsBuilt, 1},
    {"dual_photo_1920x960_plain.jpg", true, 1920, 960, 2, kMapsBuilt, 1},
    {"dual_photo_2880x1440_seam.jpg", true, 2880, 1440, 2, kMapsBuilt, 1},
    {"dual_video_1920x960_seam.mp4", false, 1920, 960, 2, kMapsBuilt, 1},
    // A size the dual-lens maps refuse, checked before the block is used.
    {"dual_video_1920x960_seam.mp4", false, 1920, 1080, 2, kErrOutputSize, 1},
    // A photo taken for a video: the type from its JPEG, the maps find no MP4.
    {"single_photo_1440x1080.jpg", false, 1440, 1080, 1, kErrNoVideoPayload, 1},
    {"dual_photo_1920x960_plain.jpg", false, 1920, 960, 2, kErrNoVideoPayload, 1},
    {"dual_photo_no_lens.jpg", true, 960, 480, 2, kErrLensRecord, 1},
    // Exif after the quantisation tables: no payload for the photo readers.
    {"dual_photo_after_dqt.jpg", true, 960, 480, kErrNoCalibration, kErrUnknownCameraType, 0},
    // Files of no camera: no maps are asked for.
    {"dual_photo_other_key.jpg", true, 960, 480, kResultDecryptionFailed,
     kErrUnknownCameraType, 1},
    {"single_video_no_type.mp4", false, 640, 480, kErrUnknownCameraType, kErrUnknownCameraType,
     1},
    {"dual_photo_padded_record.jpg", true, 960, 480, kErrUnknownCameraType,
     kErrUnknownCameraType, 1},
    {"plain:pano_3840x1920.mp4", false, 3840, 1920, kErrNoCalibration, kErrUnknownCameraType, 0},
    {"plain:pano_800x400.jpg", true, 800, 400, kErrNoCalibration, kErrUnknownCameraType, 0},
    {"plain:plain_320x180.mp4", false, 320, 180, kErrNoCalibration, kErrUnknownCameraType, 0},
    {"plain:no_such_file.mp4", false, 0, 0, kErrNoCalibration, kErrUnknownCameraType, 0},
};

class RecordOfSource : public testing::TestWithParam<SourceCase> {};

TEST_P(RecordOfSource, AgreesWithTheEntryPointsAndDeciphersOnce) {
  const SourceCase& c = GetParam();
  const std::string path = path_of(c);
  const SourceFacts facts{c.width, c.height, L"BT.709"};
  auto reference_a = std::make_unique<LensMap>();
  auto reference_b = std::make_unique<LensMap>();
  // The single-lens builders answer "changed" after another lens; a first
  // build of this file leaves both calls below to answer alike.
  build_lens_maps(path.c_str(), c.photo, c.camera_type, c.width, c.height, reference_a.get(),
                  reference_b.get());

  PanoramaSourceRecord record;
  const long before = calibration_blocks_decoded();
  ASSERT_TRUE(read_panorama_source(path.c_str(), c.photo, facts, record));
  EXPECT_EQ(calibration_blocks_decoded() - before, c.deciphered);

  EXPECT_EQ(record.camera_type, c.camera_type);
  EXPECT_EQ(record.camera_type, get_camera_type(path.c_str()));
  EXPECT_EQ(record.photo, c.photo);
  EXPECT_EQ(record.facts.width, c.width);
  EXPECT_EQ(record.facts.height, c.height);
  EXPECT_EQ(record.facts.matrix_coefficients, L"BT.709");
  EXPECT_EQ(record.maps_result, c.maps_result);
  if (c.photo) {
    PhotoCalibration read;
    EXPECT_EQ(record.photo_calibration_result, read_photo_calibration(path.c_str(), read))
        << "the photo job's own answer for the block";
  }
  *reference_a = LensMap{};
  *reference_b = LensMap{};
  const int reference = build_lens_maps(path.c_str(), c.photo, record.camera_type, c.width,
                                        c.height, reference_a.get(), reference_b.get());
  EXPECT_EQ(record.maps_result, reference);
  EXPECT_EQ(record.maps_ready(), lens_maps_built(c.maps_result) && record.is_camera_file());
  if (!record.is_camera_file()) {
    EXPECT_EQ(record.map_a, nullptr) << "no maps for a file of no camera";
    EXPECT_EQ(record.calibration.camera_type, 0);
    return;
  }
  if (record.maps_ready()) {
    EXPECT_EQ(std::memcmp(record.map_a.get(), reference_a.get(), sizeof(LensMap)), 0);
    if (c.camera_type == kCameraDualLens) {
      EXPECT_EQ(std::memcmp(record.map_b.get(), reference_b.get(), sizeof(LensMap)), 0);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(SimulatorFiles, RecordOfSource, testing::ValuesIn(kCases));

// The record's calibration is the lens record the photo converter reads,
// and the one the conversion library is handed for a video.
TEST(RecordOfSource, CarriesTheLensRecordOfTheFile) {
  const struct {
    const char* name;
    bool photo;
  } files[] = {{"single_photo_1440x1080.jpg", true},  {"dual_photo_2880x1440_seam.jpg", true},
               {"single_video_1920x1080.mp4", false}, {"dual_video_1920x960_seam.mp4", false}};
  for (const auto& file : files) {
    SCOPED_TRACE(file.name);
    const std::string path = sim(file.name);
    PanoramaSourceRecord record;
    ASSERT_TRUE(read_panorama_source(path.c_str(), file.photo, {1920, 960, {}}, record));
    CameraCalibration read;
    ASSERT_TRUE(read_camera_calibration(
        path.c_str(), file.photo ? CarrierKind::kJpeg : CarrierKind::kMp4, read));
    if (file.photo) {
      PhotoCalibration photo;
      ASSERT_EQ(read_photo_calibration(path.c_str(), photo), record.camera_type);
      EXPECT_EQ(photo.camera_type, read.camera_type);
    }
    ASSERT_EQ(record.calibration.camera_type, record.camera_type);
    EXPECT_EQ(read.camera_type, record.camera_type);
    if (record.camera_type == kCameraSingleLens) {
      EXPECT_EQ(record.calibration.single.centre_x, read.single.centre_x);
      EXPECT_EQ(record.calibration.single.centre_y, read.single.centre_y);
      EXPECT_EQ(record.calibration.single.radius, read.single.radius);
      EXPECT_GT(read.single.radius, 500.0f) << "the simulator's circle";
    } else {
      EXPECT_EQ(std::memcmp(&record.calibration.dual, &read.dual, sizeof read.dual), 0);
      EXPECT_GT(read.dual.field_of_view, 180.0f) << "the simulator's lenses";
    }
  }
}

TEST(ReadCameraCalibration, RefusesFilesWithoutAFittingLensRecord) {
  const struct {
    std::string path;
    CarrierKind carrier;
  } refused[] = {
      {sim("dual_photo_other_key.jpg"), CarrierKind::kJpeg},
      {sim("single_video_no_type.mp4"), CarrierKind::kMp4},
      {sim("dual_photo_no_lens.jpg"), CarrierKind::kJpeg},
      {sim("dual_photo_padded_record.jpg"), CarrierKind::kJpeg},
      {sim("dual_photo_1920x960_plain.jpg"), CarrierKind::kMp4},  // the block is in its Exif
      {plain("pano_3840x1920.mp4"), CarrierKind::kMp4ThenJpeg},
  };
  for (const auto& file : refused) {
    SCOPED_TRACE(file.path);
    CameraCalibration calibration;
    calibration.camera_type = 7;
    EXPECT_FALSE(read_camera_calibration(file.path.c_str(), file.carrier, calibration));
    EXPECT_EQ(calibration.camera_type, 7) << "left alone";
  }
  CameraCalibration calibration;
  EXPECT_FALSE(read_camera_calibration(nullptr, CarrierKind::kMp4, calibration));
  EXPECT_TRUE(read_camera_calibration(sim("dual_photo_1920x960_plain.jpg").c_str(),
                                      CarrierKind::kMp4ThenJpeg, calibration));
  EXPECT_EQ(calibration.camera_type, kCameraDualLens);
}

// Reading a file again into the same record reuses its map buffers, and a
// file of no camera keeps them for the next camera file.
TEST(RecordOfSource, KeepsItsMapBuffersAcrossReads) {
  PanoramaSourceRecord record;
  ASSERT_TRUE(read_panorama_source(sim("dual_photo_1920x960_plain.jpg").c_str(), true,
                                   {1920, 960, {}}, record));
  const LensMap* buffer = record.map_a.get();
  ASSERT_NE(buffer, nullptr);
  ASSERT_TRUE(read_panorama_source(plain("pano_800x400.jpg").c_str(), true, {800, 400, {}},
                                   record));
  EXPECT_EQ(record.camera_type, kErrNoCalibration);
  EXPECT_FALSE(record.maps_ready());
  EXPECT_EQ(record.calibration.camera_type, 0) << "the earlier file's calibration is gone";
  EXPECT_EQ(record.map_a.get(), buffer);
  ASSERT_TRUE(read_panorama_source(sim("single_video_1920x1080.mp4").c_str(), false,
                                   {1920, 1080, {}}, record));
  EXPECT_TRUE(record.maps_ready());
  EXPECT_EQ(record.map_a.get(), buffer);
}

}  // namespace
}  // namespace stitch
