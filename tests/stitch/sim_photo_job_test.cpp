// stitch_photo on camera photos made by the simulator: the panorama against
// the scene it was rendered from, for every way of holding the camera, and
// what the job writes (Exif carried, photo-sphere XMP, no calibration, the
// quality tables) or refuses to write.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <cstdio>
#include <optional>
#include <filesystem>
#include <string>
#include <vector>

#include "sim_test_support.h"
#include "tiff_test_support.h"
#include "stitch/calibration.h"
#include "stitch/jpeg_codec.h"
#include "stitch/photo_job.h"
#include "stitch/spherical.h"
#include "support/file_bytes.h"
#include "support/scene_truth.h"

namespace {

namespace fs = std::filesystem;
using sim_test::media;
using testing_support::Bytes;
using testing_support::contains;
using testing_support::Netpbm;
using testing_support::Psnr;
using testing_support::read_bytes;
using testing_support::read_netpbm;
using testing_support::write_bytes;

// Luma PSNR of the panorama (decoded as YCbCr: channel 0 is JPEG's
// full-range luma) against the scene over the covered pixels.
Psnr luma_psnr(const sim_test::Picture& panorama, const Netpbm& truth, const Netpbm& mask,
               int shift = 0) {
  // Samples lie three bytes to a pixel, so pixel (column, row) starts at byte (row x width +
  // column) x 3. The row is widened before the multiplication so that the index is computed in
  // size_t rather than int.
  const auto stored_luma = [&](int column, int row) {
    return static_cast<double>(panorama.rgb[(static_cast<std::size_t>(row) * panorama.width + column) * 3]);
  };
  return testing_support::scene_luma_psnr(stored_luma, truth, mask, shift);
}

// Gives a test its own scratch folder. TearDown runs even after a failed ASSERT, so files from one
// test cannot be counted by the next, which the listing in RefusalsLeaveNoFileBehind depends on.
class PhotoJob : public testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running side by side from deleting each other's folder.
    folder_ = fs::path(testing::TempDir()) / ("photo-job-" + std::to_string(::getpid()));
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }
  std::string output(const std::string& name) const { return (folder_ / name).string(); }
  // Lists bare names from the top level, in whatever order the file system gives them, so a caller
  // that compares the list must sort it first.
  std::vector<std::string> folder_entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_)) names.push_back(entry.path().filename());
    return names;
  }
  fs::path folder_;
};

struct GroundTruthCase {
  const char* camera;
  int orientation;
};

class PanoramaAgainstScene : public PhotoJob,
                             public testing::WithParamInterface<GroundTruthCase> {};

TEST_P(PanoramaAgainstScene, MatchesTheSceneOverTheCoveredArea) {
  // The case picks the picture, the truth and the mask by one stem: dual held at 90 gives
  // converter_dual_90.jpg, converter_dual_90_truth.ppm and converter_dual_90_mask.pgm. The same
  // orientation goes to the job, so a new case needs all three files.
  const std::string name =
      std::string("converter_") + GetParam().camera + "_" + std::to_string(GetParam().orientation);
  const std::string stitched = output(name + "_pano.jpg");
  ASSERT_EQ(stitch::stitch_photo(media(name + ".jpg").c_str(), stitched.c_str(),
                                 GetParam().orientation, 0, stitch::kPhotoQualityHigh),
            0);
  // Decoding to YCbCr skips the conversion to RGB, whose rounding would otherwise count as
  // stitching error.
  const sim_test::Picture panorama = sim_test::decode_jpeg(stitched, JCS_YCbCr);
  const Netpbm truth = read_netpbm(media(name + "_truth.ppm"));
  const Netpbm mask = read_netpbm(media(name + "_mask.pgm"));
  // The sizes must agree before the pixels are compared, because the luma lookup uses the
  // panorama's own width to find a row.
  ASSERT_EQ(panorama.width, truth.width);
  ASSERT_EQ(panorama.height, truth.height);
  const Psnr psnr = luma_psnr(panorama, truth, mask);
  // Measures again with the comparison moved by one column. In a smooth scene both figures would
  // be nearly equal, and a high PSNR would then say little about where the pixels landed.
  const Psnr shifted = luma_psnr(panorama, truth, mask, 1);
  std::printf("%s: luma PSNR %.2f dB over %ld covered pixels (%.2f dB one column off)\n",
              name.c_str(), psnr.decibels, psnr.pixels, shifted.decibels);
  RecordProperty("psnr_db", std::to_string(psnr.decibels));
  // A mask that covers almost nothing could give a fine PSNR from a handful of pixels. For a 2880
  // x 1440 panorama more than 1036800 pixels must count.
  EXPECT_GT(psnr.pixels, static_cast<long>(truth.width) * truth.height / 4);
  // With a peak of 255, 44 dB is a mean squared error of about 2.6, or roughly 1.6 luma levels
  // root mean square.
  EXPECT_GE(psnr.decibels, 44.0);
  // A gap of 6 dB means that the shifted comparison has about four times the mean squared error.
  EXPECT_GT(psnr.decibels - shifted.decibels, 6.0) << "the scene must show a misplaced pixel";
  // Other programs read it too.
  int status = -1;
  // The exit status is what counts here: the picture is discarded, and error text joins the
  // captured output through 2>&1. The status starts at -1 so that it cannot pass for success
  // unless it is set.
  sim_test::command_output("djpeg -outfile /dev/null " + sim_test::quoted(stitched) + " 2>&1", &status);
  EXPECT_EQ(status, 0) << "djpeg";
  EXPECT_EQ(sim_test::command_output("identify -format '%w %h' " + sim_test::quoted(stitched)),
            std::to_string(truth.width) + " " + std::to_string(truth.height));
}

INSTANTIATE_TEST_SUITE_P(
    HeldEachWay, PanoramaAgainstScene,
    testing::Values(GroundTruthCase{"dual", 0}, GroundTruthCase{"dual", 90},
                    GroundTruthCase{"dual", 180}, GroundTruthCase{"dual", 270},
                    GroundTruthCase{"single", 0}, GroundTruthCase{"single", 90},
                    GroundTruthCase{"single", 180}, GroundTruthCase{"single", 270},
                    // Odd heights: 4k + 1 and 4k + 3 rows (chroma rows odd and even).
                    GroundTruthCase{"dual_1922x961", 0}, GroundTruthCase{"dual_1922x961", 90},
                    GroundTruthCase{"dual_1922x961", 180}, GroundTruthCase{"dual_1922x961", 270},
                    GroundTruthCase{"dual_1926x963", 0}, GroundTruthCase{"dual_1926x963", 90},
                    GroundTruthCase{"dual_1926x963", 180}, GroundTruthCase{"dual_1926x963", 270}),
    [](const testing::TestParamInfo<GroundTruthCase>& param) {
      return std::string(param.param.camera) + "_" + std::to_string(param.param.orientation);
    });

// ---- What the job writes -------------------------------------------------

struct Segment {
  int marker;  // 0xE0, 0xE1, 0xDB, ...
  std::size_t offset;  // of the 0xFF byte
  Bytes body;          // after the length field
};

// The marker segments from SOI up to and including SOS.
std::vector<Segment> jpeg_segments(const Bytes& jpeg) {
  std::vector<Segment> segments;
  // Skips the two bytes of SOI, which has no length field.
  std::size_t at = 2;
  while (at + 4 <= jpeg.size() && jpeg[at] == 0xFF) {
    // The length is big-endian and counts its own two bytes but not the marker. A DQT segment with
    // one 8-bit table has length 67, so its body is 65 bytes.
    const std::size_t length = (std::size_t{jpeg[at + 2]} << 8) | jpeg[at + 3];
    // A length below 2 would make the body end before it starts, and one past the end would read
    // outside the file. The walk then stops and returns the segments found so far, so callers
    // check what they got.
    if (length < 2 || at + 2 + length > jpeg.size()) break;
    segments.push_back({jpeg[at + 1], at, Bytes(jpeg.begin() + static_cast<std::ptrdiff_t>(at + 4),
                                                 jpeg.begin() + static_cast<std::ptrdiff_t>(at + 2 + length))});
    // Entropy-coded data follows the SOS header without a length, so the walk cannot step over it.
    if (jpeg[at + 1] == 0xDA) break;
    at += 2 + length;
  }
  return segments;
}

bool starts_with(const Bytes& body, const std::string& text) {
  // The size test must come first, since std::equal reads text.size() bytes from the body without
  // checking that they exist.
  return body.size() >= text.size() && std::equal(text.begin(), text.end(), body.begin());
}

// The 64 entries of each DQT table, by table id.
std::map<int, std::vector<int>> quantisation_tables(const Bytes& jpeg) {
  std::map<int, std::vector<int>> tables;
  for (const Segment& segment : jpeg_segments(jpeg)) {
    if (segment.marker != 0xDB) continue;
    // A segment may hold several tables back to back: a body of 130 bytes holds two. The step of
    // 65 is one byte of precision and id plus 64 entries, which fits 8-bit tables. The low four
    // bits are the id.
    for (std::size_t at = 0; at + 65 <= segment.body.size(); at += 65)
      tables[segment.body[at] & 15] = std::vector<int>(segment.body.begin() + static_cast<std::ptrdiff_t>(at + 1),
                                                       segment.body.begin() + static_cast<std::ptrdiff_t>(at + 65));
  }
  return tables;
}

TEST_F(PhotoJob, CarriesExifAndPhotoSphereXmpButNoCalibration) {
  const std::string source = media("converter_dual_0.jpg");
  const std::string stitched = output("carried.jpg");
  ASSERT_EQ(stitch::stitch_photo(source.c_str(), stitched.c_str(), 0, 0, 1), 0);
  const Bytes jpeg = read_bytes(stitched);
  const std::vector<Segment> segments = jpeg_segments(jpeg);
  ASSERT_GE(segments.size(), 3u);
  EXPECT_EQ(segments[0].marker, 0xE1);
  EXPECT_TRUE(starts_with(segments[0].body, std::string("Exif\0\0", 6)));
  // The camera's Exif laid out anew: every offset inside the segment, no
  // maker note.
  const std::optional<tiff_test::Tiff> exif =
      tiff_test::read(Bytes(segments[0].body.begin() + 4, segments[0].body.end()));
  ASSERT_TRUE(exif.has_value()) << "a well-formed TIFF structure";
  ASSERT_TRUE(exif->exif.has_value());
  for (const tiff_test::Entry& entry : *exif->exif) EXPECT_NE(entry.tag, 0x927C);
  EXPECT_EQ(segments[1].marker, 0xE1);
  EXPECT_TRUE(starts_with(segments[1].body, std::string("http://ns.adobe.com/xap/1.0/\0", 29)));
  EXPECT_FALSE(contains(jpeg, stitch::kCalibrationMarker)) << "a panorama is no raw camera photo";
  const int camera_type = stitch::get_camera_type(stitched.c_str());
  EXPECT_NE(camera_type, 1);
  EXPECT_NE(camera_type, 2);

  const std::string tags = sim_test::command_output(
      "exiftool -s -s -s -Make -Model -XMP-GPano:ProjectionType -XMP-GPano:FullPanoWidthPixels "
      "-XMP-GPano:FullPanoHeightPixels -XMP-GPano:UsePanoramaViewer " + sim_test::quoted(stitched));
  EXPECT_EQ(tags, "Nivaro\nNivaro SIM-2 dual-lens\nequirectangular\n2880\n1440\nTrue\n");
  int status = -1;
  sim_test::command_output("djpeg -outfile /dev/null " + sim_test::quoted(stitched) + " 2>&1", &status);
  EXPECT_EQ(status, 0) << "djpeg decodes the panorama";
  EXPECT_EQ(sim_test::command_output("identify -format '%w %h %[jpeg:sampling-factor]' " +
                                     sim_test::quoted(stitched)),
            "2880 1440 2x2,1x1,1x1");
}

TEST_F(PhotoJob, QualitySelectorChoosesTheTables) {
  struct Case {
    int selector;
    int luma_dc;    // Annex K luminance entry 16 scaled
    int chroma_ac;  // last chrominance entry (99) scaled, scale limited to 240
  };
  // 90 → scale 20; 99 → 2; 100 (selector 2 and any other) → all ones.
  const Case cases[] = {{0, 3, 20}, {1, 1, 2}, {2, 1, 1}, {7, 1, 1}};
  for (const Case& c : cases) {
    const std::string stitched = output("quality_" + std::to_string(c.selector) + ".jpg");
    ASSERT_EQ(stitch::stitch_photo(media("converter_single_0.jpg").c_str(), stitched.c_str(), 0, 0,
                                   c.selector),
              0);
    const auto tables = quantisation_tables(read_bytes(stitched));
    ASSERT_EQ(tables.size(), 2u) << c.selector;
    // Scaling is (entry x scale + 50) / 100, rounded down and at least 1. At scale 20, 16 gives 3
    // and 99 gives 20; at scale 2, 16 gives 0, raised to 1, and 99 gives 2. Tables are stored in
    // zigzag order, so the first entry is DC and the last the highest frequency.
    EXPECT_EQ(tables.at(0).front(), c.luma_dc) << c.selector;
    EXPECT_EQ(tables.at(1).back(), c.chroma_ac) << c.selector;
    if (c.selector >= 2) {
      for (int table : {0, 1})
        for (int entry : tables.at(table)) EXPECT_EQ(entry, 1) << "selector " << c.selector;
    }
  }
}

TEST_F(PhotoJob, AnOddWidthIsRoundedUpToEven) {
  // jpegtran keeps the Exif segment, so the cut photo is still a camera photo.
  const std::string cut = output("odd.jpg");
  int status = -1;
  // The crop starts at 0,0, where jpegtran needs no shift to a block boundary, so the width stays
  // exactly 1919.
  sim_test::command_output("jpegtran -copy all -crop 1919x960+0+0 -outfile " + sim_test::quoted(cut) +
                               " " + sim_test::quoted(media("dual_photo_1920x960_plain.jpg")),
                           &status);
  ASSERT_EQ(status, 0);
  const std::string stitched = output("odd_pano.jpg");
  ASSERT_EQ(stitch::stitch_photo(cut.c_str(), stitched.c_str(), 0, 0, 0), 0);
  const sim_test::Picture panorama = sim_test::decode_jpeg(stitched);
  EXPECT_EQ(panorama.width, 1920);
  EXPECT_EQ(panorama.height, 960);
}

TEST_F(PhotoJob, RefusalsLeaveNoFileBehind) {
  const std::string camera = media("converter_dual_0.jpg");
  const std::string plain = media("../pano_800x400.jpg");
  const std::string squat = output("squat.jpg");  // a dual-lens photo that is not 2:1
  int status = -1;
  sim_test::command_output("jpegtran -copy all -crop 1920x944+0+0 -outfile " + sim_test::quoted(squat) +
                               " " + sim_test::quoted(media("dual_photo_1920x960_plain.jpg")),
                           &status);
  ASSERT_EQ(status, 0);
  struct Case {
    std::string source;
    std::string output;
    int orientation;
    int expected;
  };
  // Another file already under the output's name is never replaced.
  const Bytes theirs{'t', 'h', 'e', 'i', 'r', 's'};
  write_bytes(output("taken.jpg"), theirs);
  // Each row breaks one condition. The plain picture alone expects the missing-calibration code;
  // the others start from camera photos and expect the general refusal.
  const Case cases[] = {
      {plain, output("plain.jpg"), 0, stitch::kPhotoJobNoCalibration},
      {camera, output("tilted.jpg"), 45, stitch::kPhotoJobRefused},
      {squat, output("squat_pano.jpg"), 0, stitch::kPhotoJobRefused},
      {camera, output("missing-folder/pano.jpg"), 0, stitch::kPhotoJobRefused},
      {camera, output("taken.jpg"), 0, stitch::kPhotoJobRefused},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(stitch::stitch_photo(c.source.c_str(), c.output.c_str(), c.orientation, 0, 2), c.expected)
        << c.output;
  }
  // A null output is tried apart from the table because its std::string fields cannot hold a null
  // pointer.
  EXPECT_EQ(stitch::stitch_photo(camera.c_str(), nullptr, 0, 0, 2), stitch::kPhotoJobRefused);
  std::vector<std::string> left = folder_entries();
  std::sort(left.begin(), left.end());
  // Comparing the whole listing also catches leftovers under other names, such as a temporary
  // file, or missing-folder having been created.
  EXPECT_EQ(left, (std::vector<std::string>{"squat.jpg", "taken.jpg"}));
  EXPECT_EQ(read_bytes(output("taken.jpg")), theirs);
}

// A few kilobytes of camera photo whose frame header claims a picture of
// absurd size: refused before any picture memory is reserved (the source
// alone would take 30000 x 65500 x 1.5 bytes, some 2.9 GB).
TEST_F(PhotoJob, AbsurdFrameSizesAreRefusedBeforeAnyPictureMemory) {
  const Bytes photo = read_bytes(media("converter_single_0.jpg"));
  const std::vector<Segment> segments = jpeg_segments(photo);
  // If the walk had stopped early, the last segment would not be SOS and its offset would not mark
  // the start of the scan.
  ASSERT_EQ(segments.back().marker, 0xDA);
  struct Case {
    const char* name;
    int width;
    int height;
  };
  for (const Case& c : {Case{"tall.jpg", 30000, 65500}, Case{"taller.jpg", 1440, 65500},
                        Case{"wide.jpg", 30002, 1080}}) {
    SCOPED_TRACE(c.name);
    // The headers and the first 2 KB of the scan.
    Bytes claim(photo.begin(),
                photo.begin() + static_cast<std::ptrdiff_t>(segments.back().offset + 2048));
    bool patched = false;
    for (const Segment& segment : segments) {
      if (segment.marker != 0xC0 && segment.marker != 0xC2) continue;
      // After the marker and length (4 bytes) and the precision (1 byte) come height and width,
      // both big-endian. The height 65500 is written as FF DC and the width 30000 as 75 30.
      // Offsets found in the photo hold in the claim because it is a prefix of it.
      claim[segment.offset + 5] = static_cast<std::uint8_t>(c.height >> 8);
      claim[segment.offset + 6] = static_cast<std::uint8_t>(c.height);
      claim[segment.offset + 7] = static_cast<std::uint8_t>(c.width >> 8);
      claim[segment.offset + 8] = static_cast<std::uint8_t>(c.width);
      patched = true;
    }
    ASSERT_TRUE(patched) << "a frame header";
    const std::string source = output(c.name);
    write_bytes(source, claim);
    const std::string panorama = output(std::string("pano_") + c.name);
    EXPECT_EQ(stitch::stitch_photo(source.c_str(), panorama.c_str(), 0, 0, 2),
              stitch::kPhotoJobRefused);
    EXPECT_FALSE(fs::exists(panorama));
  }
}

TEST_F(PhotoJob, ATruncatedPhotoFailsInItsHeaders) {
  const Bytes photo = read_bytes(media("converter_single_0.jpg"));
  const std::vector<Segment> segments = jpeg_segments(photo);
  ASSERT_EQ(segments.back().marker, 0xDA);
  // Cut inside the Huffman tables, after the Exif segment: the calibration
  // still reads, the decoder cannot start.
  const std::string in_headers = output("cut_headers.jpg");
  write_bytes(in_headers, Bytes(photo.begin(), photo.begin() + static_cast<std::ptrdiff_t>(segments.back().offset - 20)));
  const std::string headers_pano = output("cut_headers_pano.jpg");
  const int result = stitch::stitch_photo(in_headers.c_str(), headers_pano.c_str(), 0, 0, 2);
  EXPECT_NE(result, 0);
  EXPECT_NE(result, stitch::kPhotoJobNoCalibration);
  EXPECT_FALSE(fs::exists(headers_pano));
}

// A camera photo cut short (a card pulled out, a copy broken off) or with
// a marker inside its data: libjpeg would fill the rest with flat grey and
// the panorama would be grey below the cut. Refused instead, naming how
// many rows are intact, with nothing left in the folder.
TEST_F(PhotoJob, ACutOrCorruptPhotoIsRefusedWithItsIntactRows) {
  struct Source {
    const char* camera;
    int height;
  };
  for (const Source source : {Source{"converter_single_0.jpg", 1080}, Source{"converter_dual_0.jpg", 1440}}) {
    SCOPED_TRACE(source.camera);
    const Bytes photo = read_bytes(media(source.camera));
    const std::size_t scan = jpeg_segments(photo).back().offset;
    int previous_rows = -1;
    for (int percent : {10, 50, 90}) {
      SCOPED_TRACE(std::to_string(percent) + " %");
      const std::size_t cut = scan + (photo.size() - scan) * static_cast<std::size_t>(percent) / 100;
      const std::string source_path = output("cut.jpg");
      write_bytes(source_path, Bytes(photo.begin(), photo.begin() + static_cast<std::ptrdiff_t>(cut)));
      const std::string panorama = output("cut_pano.jpg");
      EXPECT_EQ(stitch::stitch_photo(source_path.c_str(), panorama.c_str(), 0, 0, 2),
                stitch::kJpegErrDecode);
      const std::string prefix = "the photo is cut short: ";
      const std::string suffix = " of " + std::to_string(source.height) + " rows";
      const std::string& reason = stitch::photo_failure_reason();
      ASSERT_EQ(reason.rfind(prefix, 0), 0u) << reason;
      ASSERT_GT(reason.size(), prefix.size() + suffix.size()) << reason;
      ASSERT_EQ(reason.substr(reason.size() - suffix.size()), suffix) << reason;
      const int rows = std::stoi(reason.substr(prefix.size()));
      // Later cuts keep more rows, and never all of them.
      EXPECT_GT(rows, previous_rows);
      EXPECT_LT(rows, source.height);
      previous_rows = rows;
      EXPECT_EQ(folder_entries(), std::vector<std::string>{"cut.jpg"});
    }
    // A restart marker where the stream has none: corrupt data.
    Bytes marked = photo;
    const std::size_t middle = (scan + photo.size()) / 2;
    marked[middle] = 0xFF;
    marked[middle + 1] = 0xD5;
    const std::string source_path = output("marked.jpg");
    write_bytes(source_path, marked);
    const std::string panorama = output("marked_pano.jpg");
    EXPECT_EQ(stitch::stitch_photo(source_path.c_str(), panorama.c_str(), 0, 0, 2),
              stitch::kJpegErrDecode);
    EXPECT_EQ(stitch::photo_failure_reason().rfind("the photo's data are corrupt from row ", 0), 0u)
        << stitch::photo_failure_reason();
    EXPECT_FALSE(fs::exists(panorama));
    fs::remove(source_path);
    fs::remove(output("cut.jpg"));
  }
  // Only the EOI marker missing: every row is there, and the job succeeds.
  const Bytes photo = read_bytes(media("converter_dual_0.jpg"));
  const std::string no_eoi = output("no_eoi.jpg");
  write_bytes(no_eoi, Bytes(photo.begin(), photo.end() - 2));
  EXPECT_EQ(stitch::stitch_photo(no_eoi.c_str(), output("no_eoi_pano.jpg").c_str(), 0, 0, 2), 0);
  EXPECT_TRUE(stitch::photo_failure_reason().empty());
}

}  // namespace
