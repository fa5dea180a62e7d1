// The panorama's Exif as other programs read it: a simulator's camera photo
// that a user's tools gave a GPS position, a sideways Orientation, an artist,
// a capture time and a thumbnail, through stitch_photo, read by exiftool,
// exiv2 and ffprobe.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>

#include "sim_test_support.h"
#include "stitch/calibration.h"
#include "stitch/photo_job.h"
#include "support/file_bytes.h"

namespace {

namespace fs = std::filesystem;
using sim_test::command_output;
using sim_test::quoted;

// One row of the parameter table. The same photo may appear twice only if big_endian differs,
// because the test's name is built from these two fields and must be unique.
struct TaggedSource {
  const char* name;
  int camera_type;
  int panorama_width;
  int panorama_height;
  bool big_endian;  // Exif rewritten in Motorola byte order first
};

// Lets GoogleTest name the photo in a failure message instead of dumping the struct's bytes.
std::ostream& operator<<(std::ostream& out, const TaggedSource& source) {
  return out << source.name;
}

// exiftool's tags of a file as JSON (numbers unformatted).
QJsonObject exiftool_tags(const std::string& path) {
  int status = -1;
  const std::string report = command_output(
      "exiftool -j -n -a -Orientation -GPSLatitude -GPSLongitude -GPSAltitude -Artist "
      "-DateTimeOriginal -ExifImageWidth -ExifImageHeight -ThumbnailImage "
      "-XMP-GPano:ProjectionType -XMP-GPano:FullPanoWidthPixels " +
          quoted(path),
      &status);
  // A function that returns a value cannot use ASSERT, so a failed run is recorded here and the
  // reading goes on.
  EXPECT_EQ(status, 0) << report;
  // exiftool -j prints an array with one object per file. Unreadable output ends as an empty
  // object, so callers see missing keys rather than a crash.
  return QJsonDocument::fromJson(QByteArray::fromStdString(report)).array().at(0).toObject();
}

// The warnings of `exiftool -validate -warning -a`, one a line.
std::set<std::string> validation_warnings(const std::string& path) {
  std::istringstream lines(command_output("exiftool -validate -warning -a -s " + quoted(path)));
  // A set folds repeated warnings into one and lets the test look up each panorama warning among
  // the source's.
  std::set<std::string> warnings;
  for (std::string line; std::getline(lines, line);)
    if (line.starts_with("Warning")) warnings.insert(line);
  return warnings;
}

class PanoramaExif : public testing::TestWithParam<TaggedSource> {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at once out of each other's folders.
    folder_ = fs::path(testing::TempDir()) / ("panorama-exif-" + std::to_string(::getpid()));
    fs::create_directories(folder_);
  }
  // Two rows copy the same photo to the same name, and copy_file throws when its target exists, so
  // the folder must go after every test.
  void TearDown() override { fs::remove_all(folder_); }

  // The simulator's photo with what a user's tools add to it.
  std::string tagged_source(const std::string& name, bool big_endian) {
    const std::string thumbnail = (folder_ / "thumbnail.jpg").string();
    const std::string source = (folder_ / name).string();
    // exiftool rewrites its file in place, so it works on a copy and the shared media stay as they
    // are.
    fs::copy_file(sim_test::media(name), source);
    int status = -1;
    // The && runs exiftool only once ffmpeg has made the thumbnail it embeds. The # in
    // -Orientation#=6 sets the raw number, and <= takes the value from a file.
    const std::string made = command_output(
        "ffmpeg -nostdin -v error -f lavfi -i color=c=red:size=160x120 -frames:v 1 " +
            quoted(thumbnail) +
            " 2>&1 && exiftool -q -q -overwrite_original "
            "-GPSLatitude=48.8583 -GPSLatitudeRef=N -GPSLongitude=2.2945 -GPSLongitudeRef=E "
            "-GPSAltitude=35 -Orientation#=6 '-Artist=A. Tester' "
            "'-DateTimeOriginal=2026:05:06 07:08:09' '-ThumbnailImage<=" +
            thumbnail + "' " + quoted(source) + " 2>&1",
        &status);
    EXPECT_EQ(status, 0) << made;
    if (!big_endian) return source;
    // exiftool keeps the byte order of an Exif block it edits, so the block is deleted and rebuilt
    // from the file's own tags; -unsafe also brings back tags such a copy normally leaves out.
    const std::string turned = command_output(
        "exiftool -q -q -overwrite_original -all= -tagsfromfile @ -all:all -unsafe "
        "-ExifByteOrder=MM " +
            quoted(source) + " 2>&1",
        &status);
    EXPECT_EQ(status, 0) << turned;
    // Without this check the big-endian row could pass while testing the same byte order as the
    // other rows.
    EXPECT_EQ(command_output("exiftool -s -s -s -ExifByteOrder " + quoted(source)),
              "Big-endian (Motorola, MM)\n");
    return source;
  }

  fs::path folder_;
};

TEST_P(PanoramaExif, IsTheSourcesRewrittenForThePanoramaAndValid) {
  const TaggedSource& param = GetParam();
  const std::string source = tagged_source(param.name, param.big_endian);
  // The tagging kept the camera's calibration (in the maker note), and gave
  // what is checked.
  ASSERT_EQ(stitch::get_camera_type(source.c_str()), param.camera_type);
  // Read before stitching, as the values to compare with. The asserts below keep the later checks
  // from passing emptily: a missing thumbnail proves something only if the source had one.
  const QJsonObject before = exiftool_tags(source);
  ASSERT_EQ(before["Orientation"].toInt(), 6);
  ASSERT_TRUE(before.contains("ThumbnailImage"));
  ASSERT_NEAR(before["GPSLatitude"].toDouble(), 48.8583, 1e-9);

  const std::string panorama = (folder_ / "panorama.jpg").string();
  ASSERT_EQ(stitch::stitch_photo(source.c_str(), panorama.c_str(), 0, 0, 1), 0);

  // Warnings the source already had are tolerated; only ones the panorama adds fail.
  const std::set<std::string> source_warnings = validation_warnings(source);
  for (const std::string& warning : validation_warnings(panorama))
    EXPECT_TRUE(source_warnings.count(warning) != 0) << "new in the panorama: " << warning;
  int status = -1;
  // The order of the redirections matters: stderr goes to the captured output first, then stdout
  // is discarded, so only exiv2's complaints must be empty.
  EXPECT_EQ(command_output("exiv2 -pa " + quoted(panorama) + " 2>&1 >/dev/null", &status), "");
  EXPECT_EQ(status, 0);
  const std::string probe = command_output(
      "ffprobe -v warning -show_entries frame_tags=Orientation,GPSLatitude -of compact " +
          quoted(panorama) + " 2>&1",
      &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(probe.find("error decoding EXIF"), std::string::npos) << probe;
  EXPECT_NE(probe.find("tag:GPSLatitude="), std::string::npos) << probe;

  const QJsonObject after = exiftool_tags(panorama);
  for (const char* kept :
       {"GPSLatitude", "GPSLongitude", "GPSAltitude", "Artist", "DateTimeOriginal"})
    EXPECT_EQ(after[kept], before[kept]) << kept;
  EXPECT_EQ(after["Orientation"].toInt(), 1) << "the panorama is upright";
  EXPECT_EQ(after["ExifImageWidth"].toInt(), param.panorama_width);
  EXPECT_EQ(after["ExifImageHeight"].toInt(), param.panorama_height);
  EXPECT_FALSE(after.contains("ThumbnailImage")) << "a fisheye thumbnail would be wrong";
  EXPECT_EQ(after["ProjectionType"].toString(), "equirectangular");
  EXPECT_EQ(after["FullPanoWidthPixels"].toInt(), param.panorama_width);
  EXPECT_FALSE(
      testing_support::contains(testing_support::read_bytes(panorama), stitch::kCalibrationMarker));
}

// A single-lens panorama is 2:1 of the photo's width, not of its height.
INSTANTIATE_TEST_SUITE_P(
    Cameras, PanoramaExif,
    testing::Values(TaggedSource{"converter_dual_0.jpg", 2, 2880, 1440, false},
                    TaggedSource{"converter_single_0.jpg", 1, 1440, 720, false},
                    TaggedSource{"converter_single_0.jpg", 1, 1440, 720, true}),
    [](const testing::TestParamInfo<TaggedSource>& param_info) {
      // GoogleTest wants letters, digits and underscores here, so the extension is cut:
      // converter_single_0.jpg becomes converter_single_0, or converter_single_0_mm when
      // big-endian.
      const std::string name = param_info.param.name;
      return name.substr(0, name.find('.')) + (param_info.param.big_endian ? "_mm" : "");
    });

}  // namespace
