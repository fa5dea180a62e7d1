// The JPEG codec on the simulator's camera photos: the picture decodes as
// libjpeg decodes it, the Exif is captured whole and travels, rewritten, to
// the encoded photo without the calibration block, and exiftool reads the
// camera's tags from the result.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "jpeg_test_support.h"
#include "sim_test_support.h"
#include "stitch/calibration.h"
#include "stitch/exif_rewrite.h"
#include "stitch/panorama_xmp.h"
#include "stitch/result_codes.h"

namespace {

using jpeg_test::Bytes;

// name is both the media file to load and the source of the test's name; model is the Exif Model
// expected in the encoded photo.
struct SimPhoto {
  const char* name;
  const char* model;
};

// GoogleTest prints parameters with this operator; without it a failure would show the raw bytes
// of the struct.
std::ostream& operator<<(std::ostream& out, const SimPhoto& photo) { return out << photo.name; }

class SimulatedPhotoCodec : public testing::TestWithParam<SimPhoto> {};

// The source's first APP1 segment data after its four-byte identifier.
Bytes exif_after_identifier(const Bytes& jpeg) {
  // 0xE1 is the APP1 marker. Only the first such segment is used, and its data must hold at least
  // four bytes. A file without one gives an empty result.
  for (const jpeg_test::Segment& segment : jpeg_test::walk_markers(jpeg)) {
    if (segment.marker == 0xE1) return Bytes(segment.data.begin() + 4, segment.data.end());
  }
  return {};
}

TEST_P(SimulatedPhotoCodec, ExifTravelsWithoutTheCalibrationBlock) {
  const SimPhoto photo = GetParam();
  const std::string source_path = sim_test::media(photo.name);
  const Bytes source = jpeg_test::read_file(source_path);
  const int source_type = stitch::get_camera_type(source_path.c_str());
  // The source has to be recognised as a camera photo, or the opposite checks on the output would
  // prove nothing.
  ASSERT_TRUE(source_type == stitch::kCameraSingleLens || source_type == stitch::kCameraDualLens);

  // The capture outlives a single decode, so one left by an earlier test could pass for this
  // photo's.
  stitch::clear_captured_app1();
  jpeg_test::CodecDecode decoded = jpeg_test::codec_decode(source_path);
  ASSERT_EQ(decoded.create_result, stitch::kJpegOk);
  const jpeg_test::Yuv reference = jpeg_test::libjpeg_raw_420(source);
  EXPECT_EQ(decoded.image.y, reference.y);
  EXPECT_EQ(decoded.image.u, reference.u);
  EXPECT_EQ(decoded.image.v, reference.v);

  // The capture is the whole payload, block and all; the rewrite, as the
  // photo job makes it, leaves the block behind.
  const stitch::CapturedApp1 capture = stitch::captured_app1();
  ASSERT_NE(capture.bytes, nullptr);
  const Bytes captured(capture.bytes, capture.bytes + capture.length);
  const Bytes exif = exif_after_identifier(source);
  const std::string marker = stitch::kCalibrationMarker;
  // Shows that the block is in the source, so its absence from the output comes from the rewrite.
  ASSERT_NE(std::search(exif.begin(), exif.end(), marker.begin(), marker.end()), exif.end());
  EXPECT_EQ(captured, exif);

  jpeg_test::EncodeSettings settings;
  settings.quality = 90;
  // Reads the capture through its pointer, so the capture may be cleared only after this. The
  // height passed is half the width, as for a 2:1 panorama: a width of 1440 gives 720, whatever
  // the height of the decoded picture.
  settings.app1 = stitch::rewrite_exif_payload(capture.bytes, capture.length, decoded.image.width,
                                               decoded.image.width / 2);
  ASSERT_FALSE(settings.app1.empty());
  settings.xmp = stitch::build_panorama_xmp(decoded.image.width, decoded.image.width / 2);
  const std::string output = jpeg_test::temporary_path("stitched.jpg");
  ASSERT_EQ(jpeg_test::codec_encode(decoded.image, output, settings), stitch::kJpegOk);
  stitch::clear_captured_app1();

  const Bytes encoded = jpeg_test::read_file(output);
  // Searches the whole file, not just the Exif segment, so the block cannot have travelled by
  // another way.
  EXPECT_EQ(std::search(encoded.begin(), encoded.end(), marker.begin(), marker.end()),
            encoded.end());
  const int output_type = stitch::get_camera_type(output.c_str());
  EXPECT_NE(output_type, stitch::kCameraSingleLens);
  EXPECT_NE(output_type, stitch::kCameraDualLens);
  // Starts as a failure, so a status that is never set does not pass for success.
  int status = -1;
  // -j prints a JSON array with one object per file, hence at(0) below; -n gives plain values
  // instead of formatted ones.
  const std::string report = jpeg_test::command_output(
      "exiftool -j -n -Make -Model -ExifVersion -XMP-GPano:FullPanoWidthPixels " +
          jpeg_test::quoted(output),
      &status);
  ASSERT_EQ(status, 0) << report;
  const QJsonObject tags =
      QJsonDocument::fromJson(QByteArray::fromStdString(report)).array().at(0).toObject();
  EXPECT_EQ(tags["Make"].toString(), "Nivaro");
  EXPECT_EQ(tags["Model"].toString(), photo.model);
  // The version may arrive as a JSON number or a string; going through a variant accepts both,
  // while toString on a number would give an empty text.
  EXPECT_EQ(tags["ExifVersion"].toVariant().toString(), "0232");
  EXPECT_EQ(tags["FullPanoWidthPixels"].toInt(), decoded.image.width);
  std::remove(output.c_str());
}

INSTANTIATE_TEST_SUITE_P(
    Photos, SimulatedPhotoCodec,
    testing::Values(SimPhoto{"single_photo_1440x1080.jpg", "Nivaro SIM-1 single-lens"},
                    SimPhoto{"dual_photo_1920x960_plain.jpg", "Nivaro SIM-2 dual-lens"},
                    SimPhoto{"single_photo_1944x1080.jpg", "Nivaro SIM-1 single-lens"}),
    [](const testing::TestParamInfo<SimPhoto>& param_info) {
      // Test names may hold only letters, digits and underscores, so the name is cut at the first
      // dot: single_photo_1440x1080. The part before it has to differ between photos.
      const std::string name = param_info.param.name;
      return name.substr(0, name.find('.'));
    });

}  // namespace
