// The simulator's camera files as outside tools and the engine see them:
// valid Exif for exiftool, valid H.264 MP4 for ffprobe, the camera type
// through the engine's own cipher, and the refusals the readers owe to
// broken blocks.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "sim_test_support.h"
#include "stitch/calibration.h"
#include "stitch/dual_lens_map.h"
#include "stitch/result_codes.h"
#include "stitch/single_lens_map.h"

namespace stitch {
namespace {

using sim_test::command_output;
using sim_test::media;
using sim_test::quoted;

// Expected facts about one photo. The model text does double duty: it must appear in the Exif, and
// the word "dual" in it decides which camera type is expected.
struct PhotoCase {
  const char* name;
  int width;
  int height;
  const char* model;
};

// Lets GoogleTest print the file name for a failing case instead of the raw bytes of the struct.
std::ostream& operator<<(std::ostream& out, const PhotoCase& c) { return out << c.name; }

// Test names from the file names, without their extension.
template <typename Case>
std::string file_stem(const testing::TestParamInfo<Case>& param_info) {
  // GoogleTest accepts only letters, digits and underscores in parameter names, so the dot has to
  // go: "single_photo_1440x1080.jpg" gives "single_photo_1440x1080". A name without a dot is kept
  // whole, since find then returns npos.
  const std::string name = param_info.param.name;
  return name.substr(0, name.find('.'));
}

class SimulatedPhotos : public testing::TestWithParam<PhotoCase> {};

// exiftool finds a well-formed Exif structure: the camera's tags, the
// picture size, and nothing wrong but the maker note it does not know.
TEST_P(SimulatedPhotos, CarryExifThatExiftoolReads) {
  const PhotoCase c = GetParam();
  // Starts as a failure value, so a status that was never filled in cannot pass for success.
  int status = -1;
  const std::string report =
      command_output("exiftool -s -validate -warning -error -Make -Model -ExifImageWidth "
                     "-ExifImageHeight -ImageWidth -ImageHeight -ExifByteOrder " +
                         quoted(media(c.name)),
                     &status);
  ASSERT_EQ(status, 0) << report;
  // The searched text includes the padding exiftool puts between tag name and colon, so the spaces
  // are part of the match.
  EXPECT_NE(report.find("Make                            : Nivaro"), std::string::npos) << report;
  EXPECT_NE(report.find(std::string("Model                           : ") + c.model),
            std::string::npos)
      << report;
  // The size is looked for twice, in the Exif tags and in the dimensions exiftool takes from the
  // JPEG itself; a photo whose Exif disagrees with its picture fails on one pair.
  const std::string width = std::to_string(c.width);
  const std::string height = std::to_string(c.height);
  for (const std::string& line :
       {"ExifImageWidth                  : " + width, "ExifImageHeight                 : " + height,
        "ImageWidth                      : " + width, "ImageHeight                     : " + height})
    EXPECT_NE(report.find(line), std::string::npos) << line << "\n" << report;
  EXPECT_EQ(report.find("Error"), std::string::npos) << report;
  // Exactly one minor warning is allowed, and the next check says which one it must be. Any
  // further complaint changes the count and fails here.
  EXPECT_NE(report.find("Validate                        : 1 Warning (minor)"),
            std::string::npos)
      << report;
  EXPECT_NE(report.find("Warning                         : [minor] Unrecognized MakerNotes"),
            std::string::npos)
      << report;
  // The maker note is the block: the marker opens it.
  const std::string note =
      command_output("exiftool -b -MakerNotes " + quoted(media(c.name)) + " 2>/dev/null");
  // The rest of the note is binary, so only its first 16 bytes, the length of the marker, are
  // compared.
  EXPECT_EQ(note.substr(0, 16), "ZELKOVAMEDIALABS");
}

TEST_P(SimulatedPhotos, ReportTheirCameraType) {
  const PhotoCase c = GetParam();
  EXPECT_EQ(get_camera_type(media(c.name).c_str()),
            std::string(c.model).find("dual") != std::string::npos ? 2 : 1);
}

INSTANTIATE_TEST_SUITE_P(
    Files, SimulatedPhotos,
    testing::Values(PhotoCase{"single_photo_1440x1080.jpg", 1440, 1080, "Nivaro SIM-1 single-lens"},
                    PhotoCase{"single_photo_1944x1080.jpg", 1944, 1080, "Nivaro SIM-1 single-lens"},
                    PhotoCase{"dual_photo_1920x960_plain.jpg", 1920, 960, "Nivaro SIM-2 dual-lens"},
                    PhotoCase{"dual_photo_2880x1440_seam.jpg", 2880, 1440,
                              "Nivaro SIM-2 dual-lens"}),
    file_stem<PhotoCase>);

// Expected facts about one video. The camera type is given as a number here, since there is no
// model text to derive it from.
struct VideoCase {
  const char* name;
  int width;
  int height;
  int camera_type;
  bool audio;
};

std::ostream& operator<<(std::ostream& out, const VideoCase& c) { return out << c.name; }

class SimulatedVideos : public testing::TestWithParam<VideoCase> {};

TEST_P(SimulatedVideos, AreH264Mp4OfTheirSize) {
  const VideoCase c = GetParam();
  int status = -1;
  const std::string report = command_output(
      "ffprobe -v error -show_entries format=format_name:stream=codec_type,codec_name,width,"
      "height,pix_fmt -of default=noprint_wrappers=1 " + quoted(media(c.name)),
      &status);
  ASSERT_EQ(status, 0) << report;
  EXPECT_NE(report.find("codec_name=h264"), std::string::npos) << report;
  // The newline closes the number: without it, an expected width of 192 would also match
  // "width=1920".
  EXPECT_NE(report.find("width=" + std::to_string(c.width) + "\n"), std::string::npos) << report;
  EXPECT_NE(report.find("height=" + std::to_string(c.height) + "\n"), std::string::npos)
      << report;
  EXPECT_NE(report.find("pix_fmt=yuv420p"), std::string::npos) << report;
  // ffprobe names the whole container family in one comma-separated list, so only the start of
  // that list is matched.
  EXPECT_NE(report.find("format_name=mov,mp4"), std::string::npos) << report;
  // Compares two truth values, so a missing audio stream fails where one is expected, and an
  // unexpected one fails where none should be.
  EXPECT_EQ(report.find("codec_type=audio") != std::string::npos, c.audio) << report;
  // Every frame decodes.
  const std::string errors =
      command_output("ffmpeg -nostdin -v error -i " + quoted(media(c.name)) + " -f null - 2>&1");
  // At this log level ffmpeg prints errors only, and 2>&1 moves them into the captured text, so an
  // empty string means that decoding raised no complaint.
  EXPECT_EQ(errors, "");
}

TEST_P(SimulatedVideos, ReportTheirCameraType) {
  const VideoCase c = GetParam();
  EXPECT_EQ(get_camera_type(media(c.name).c_str()), c.camera_type);
}

INSTANTIATE_TEST_SUITE_P(
    Files, SimulatedVideos,
    testing::Values(VideoCase{"single_video_1920x1080.mp4", 1920, 1080, 1, false},
                    VideoCase{"dual_video_1920x960_seam.mp4", 1920, 960, 2, true}),
    file_stem<VideoCase>);

// Blocks the simulator was told to spoil, as each reader sees them.
TEST(SimulatedBrokenBlocks, AreRefusedByTheirReaders) {
  // These two maps are reused by all the calls below. Only result codes are checked, so whatever
  // an earlier call left in them does not matter.
  auto map_a = std::make_unique<LensMap>();
  auto map_b = std::make_unique<LensMap>();
  const std::string other_key = media("dual_photo_other_key.jpg");
  // The same failed decryption has two codes: kResultDecryptionFailed from the camera type reader
  // and kErrDecryption from the map builder. Callers must compare with the code of the function
  // they called.
  EXPECT_EQ(get_camera_type(other_key.c_str()), kResultDecryptionFailed);
  EXPECT_EQ(build_dual_lens_maps_from_photo(other_key.c_str(), 960, 480, map_a.get(),
                                            map_b.get()),
            kErrDecryption);

  const std::string no_type = media("single_video_no_type.mp4");
  EXPECT_EQ(get_camera_type(no_type.c_str()), kErrUnknownCameraType);
  // The capture has to start before the builder runs, because the builder's message on standard
  // output is part of what is checked, down to its newline.
  testing::internal::CaptureStdout();
  EXPECT_EQ(build_single_lens_map_from_video(no_type.c_str(), 640, 480, map_a.get()),
            kErrNoCameraTypeRecord);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "could not find camera type\n");

  // The camera type can still be read here although the lens record cannot, so a known type does
  // not promise that maps can be built.
  const std::string no_lens = media("dual_photo_no_lens.jpg");
  EXPECT_EQ(get_camera_type(no_lens.c_str()), kCameraDualLens);
  EXPECT_EQ(build_dual_lens_maps_from_photo(no_lens.c_str(), 960, 480, map_a.get(),
                                            map_b.get()),
            kErrLensRecord);

  // APP1 after the quantisation tables: no payload for the photo readers.
  const std::string late_exif = media("dual_photo_after_dqt.jpg");
  // Each of the three readers answers the same file with a different code. The dual-lens photo
  // builder uses the video payload code, the single-lens one the photo payload code.
  EXPECT_EQ(get_camera_type(late_exif.c_str()), kErrNoCalibration);
  EXPECT_EQ(build_dual_lens_maps_from_photo(late_exif.c_str(), 960, 480, map_a.get(),
                                            map_b.get()),
            kErrNoVideoPayload);
  EXPECT_EQ(build_single_lens_map_from_photo(late_exif.c_str(), 960, 480, map_a.get()),
            kErrNoPhotoPayload);

  // A 1656-byte record and a tag-5 value of 3: no camera type, yet maps.
  const std::string padded = media("dual_photo_padded_record.jpg");
  EXPECT_EQ(get_camera_type(padded.c_str()), kErrUnknownCameraType);
  // The dual-lens builder is called directly and succeeds, so its result does not hang on
  // get_camera_type recognising the file.
  EXPECT_EQ(build_dual_lens_maps_from_photo(padded.c_str(), 960, 480, map_a.get(),
                                            map_b.get()),
            kMapsBuilt);
}

}  // namespace
}  // namespace stitch
