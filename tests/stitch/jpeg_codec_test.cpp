// The codec as the photo job uses it: decode a source photo in strips,
// encode the planes back with the captured Exif payload (and the panorama
// XMP packet), then look at the result with a marker walk, exiftool and the
// engine's own calibration reader.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "jpeg_test_support.h"
#include "tiff_test_support.h"
#include "stitch/calibration.h"
#include "stitch/exif_rewrite.h"
#include "stitch/panorama_xmp.h"
#include "stitch/result_codes.h"

namespace {

using jpeg_test::Bytes;
using jpeg_test::Segment;

struct Stitched {
  Bytes jpeg;
  jpeg_test::Yuv decoded;
  Bytes captured;
};

// Source bytes through the job's calls: clear the capture, decode in strips
// of 16, encode every row at once with the captured payload (rewritten for
// the decoded size, as the photo job does, when rewrite is set).
Stitched through_the_codec(const Bytes& source, int quality, const std::string& xmp = {},
                           bool rewrite = false) {
  stitch::clear_captured_app1();
  Stitched out;
  jpeg_test::CodecDecode decoded = jpeg_test::codec_decode_bytes(source);
  EXPECT_EQ(decoded.create_result, stitch::kJpegOk);
  const stitch::CapturedApp1 capture = stitch::captured_app1();
  if (capture.bytes != nullptr) out.captured.assign(capture.bytes, capture.bytes + capture.length);
  jpeg_test::EncodeSettings settings;
  settings.quality = quality;
  settings.app1 = out.captured;
  if (rewrite)
    settings.app1 = stitch::rewrite_exif_payload(out.captured.data(),
                                                 static_cast<int>(out.captured.size()),
                                                 decoded.image.width, decoded.image.height);
  settings.xmp = xmp;
  const std::string path = jpeg_test::temporary_path("stitched.jpg");
  EXPECT_EQ(jpeg_test::codec_encode(decoded.image, path, settings), stitch::kJpegOk);
  out.jpeg = jpeg_test::read_file(path);
  out.decoded = std::move(decoded.image);
  std::remove(path.c_str());
  stitch::clear_captured_app1();
  return out;
}

std::vector<Segment> segments_with(const Bytes& jpeg, int marker) {
  std::vector<Segment> found;
  for (const Segment& segment : jpeg_test::walk_markers(jpeg)) {
    if (segment.marker == marker) found.push_back(segment);
  }
  return found;
}

Bytes ffmpeg_photo(int width, int height) {
  const std::string path = jpeg_test::temporary_path("ffmpeg.jpg");
  int status = -1;
  jpeg_test::command_output(
      "ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=" + std::to_string(width) + "x" +
          std::to_string(height) + " -frames:v 1 -q:v 2 " + jpeg_test::quoted(path),
      &status);
  EXPECT_EQ(status, 0);
  Bytes jpeg = jpeg_test::read_file(path);
  std::remove(path.c_str());
  return jpeg;
}

// The codec carries a payload whole: what a source's segment held after
// "Exif" is what the stitched photo's segment holds.
TEST(JpegCodecPipeline, A1000ByteApp1IsCarriedWhole) {
  Bytes body{'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0};
  while (body.size() < 998) body.push_back(static_cast<std::uint8_t>(body.size() * 5 + 1));
  jpeg_test::SourceSpec spec;
  spec.width = 320;
  spec.height = 200;
  const Bytes source = stitch_test::insert_jpeg_segment(jpeg_test::libjpeg_source(spec),
                                                        stitch_test::jpeg_segment(0xFFE1, body),
                                                        stitch_test::ExifPlace::kFirst);
  ASSERT_EQ(segments_with(source, 0xE1).front().length, 1000);

  const Stitched stitched = through_the_codec(source, 90);
  const std::vector<Segment> app1 = segments_with(stitched.jpeg, 0xE1);
  ASSERT_EQ(app1.size(), 1u);
  EXPECT_EQ(app1[0].length, 1000);
  EXPECT_EQ(app1[0].data, body);
  EXPECT_TRUE(segments_with(stitched.jpeg, 0xE0).empty());
}

TEST(JpegCodecPipeline, ASourceWithoutApp1GivesJfifAndNoApp1) {
  const Bytes source = ffmpeg_photo(160, 80);
  ASSERT_TRUE(segments_with(source, 0xE1).empty());
  const Stitched stitched = through_the_codec(source, 100);
  EXPECT_TRUE(stitched.captured.empty());
  EXPECT_TRUE(segments_with(stitched.jpeg, 0xE1).empty());
  ASSERT_EQ(segments_with(stitched.jpeg, 0xE0).size(), 1u);
  EXPECT_EQ(jpeg_test::walk_markers(stitched.jpeg)[1].marker, 0xE0);
  // Quality 100: the picture survives the second encoding nearly unchanged.
  const Bytes again = stitched.jpeg;
  const jpeg_test::CodecDecode redecoded = jpeg_test::codec_decode_bytes(again);
  EXPECT_GE(jpeg_test::psnr(redecoded.image.y, stitched.decoded.y), 50);
  EXPECT_GE(jpeg_test::psnr(redecoded.image.u, stitched.decoded.u), 50);
}

// exiftool reads the source's Exif tags from the stitched photo, and the
// panorama properties from the XMP segment beside them.
TEST(JpegCodecPipeline, ExiftoolReadsTheCarriedExifAndThePanoramaXmp) {
  const std::string path = jpeg_test::temporary_path("tagged.jpg");
  jpeg_test::write_file(path, ffmpeg_photo(256, 128));
  int status = -1;
  jpeg_test::command_output(
      "exiftool -q -overwrite_original -Make=Zelkova "
      "'-Model=Test Camera 7' '-Artist=A. Tester' " +
          jpeg_test::quoted(path),
      &status);
  ASSERT_EQ(status, 0);
  const Stitched stitched =
      through_the_codec(jpeg_test::read_file(path), 99, stitch::build_panorama_xmp(256, 128));
  ASSERT_FALSE(stitched.captured.empty());
  jpeg_test::write_file(path, stitched.jpeg);
  const std::string report = jpeg_test::command_output(
      "exiftool -j -n -Make -Model -Artist -XMP-GPano:all " + jpeg_test::quoted(path), &status);
  ASSERT_EQ(status, 0) << report;
  const QJsonObject tags =
      QJsonDocument::fromJson(QByteArray::fromStdString(report)).array().at(0).toObject();
  EXPECT_EQ(tags["Make"].toString(), "Zelkova");
  EXPECT_EQ(tags["Model"].toString(), "Test Camera 7");
  EXPECT_EQ(tags["Artist"].toString(), "A. Tester");
  EXPECT_EQ(tags["ProjectionType"].toString(), "equirectangular");
  EXPECT_EQ(tags["UsePanoramaViewer"].toBool(), true);
  EXPECT_EQ(tags["FullPanoWidthPixels"].toInt(), 256);
  EXPECT_EQ(tags["FullPanoHeightPixels"].toInt(), 128);
  EXPECT_EQ(tags["CroppedAreaImageWidthPixels"].toInt(), 256);
  EXPECT_EQ(tags["CroppedAreaImageHeightPixels"].toInt(), 128);
  std::remove(path.c_str());
}

// A camera photo's Exif carries its calibration block in the maker note:
// the capture keeps it, and the payload rewritten as the photo job rewrites
// it keeps the Exif but not the block, so the stitched photo is no camera
// file any more.
TEST(JpegCodecPipeline, TheCalibrationBlockIsNotCarriedAcross) {
  tiff_test::Tiff tiff;
  tiff.ifd0 = {tiff_test::ascii(0x010F, "Nivaro")};
  tiff.exif = std::vector<tiff_test::Entry>{
      tiff_test::undefined(0x927C, stitch_test::camera_block(1))};
  const Bytes exif_data = tiff_test::build(tiff, true).payload;
  jpeg_test::SourceSpec spec;
  spec.width = 128;
  spec.height = 96;
  // exif_segment adds the identifier "Exif\0\0" itself.
  const Bytes source = stitch_test::insert_jpeg_segment(
      jpeg_test::libjpeg_source(spec),
      stitch_test::exif_segment(Bytes(exif_data.begin() + 2, exif_data.end())),
      stitch_test::ExifPlace::kFirst);
  const std::string path = jpeg_test::temporary_path("camera.jpg");
  jpeg_test::write_file(path, source);
  ASSERT_EQ(stitch::get_camera_type(path.c_str()), stitch::kCameraSingleLens);

  const Stitched stitched = through_the_codec(source, 90, {}, true);
  EXPECT_EQ(stitched.captured, exif_data);
  const std::vector<Segment> app1 = segments_with(stitched.jpeg, 0xE1);
  ASSERT_EQ(app1.size(), 1u);
  tiff.exif = std::vector<tiff_test::Entry>{tiff_test::longs(0xA002, {128}),
                                            tiff_test::longs(0xA003, {96})};
  EXPECT_EQ(tiff_test::read(Bytes(app1[0].data.begin() + 4, app1[0].data.end())), tiff);
  const std::string marker = stitch::kCalibrationMarker;
  EXPECT_EQ(std::search(stitched.jpeg.begin(), stitched.jpeg.end(), marker.begin(), marker.end()),
            stitched.jpeg.end());
  jpeg_test::write_file(path, stitched.jpeg);
  const int camera_type = stitch::get_camera_type(path.c_str());
  EXPECT_NE(camera_type, stitch::kCameraSingleLens);
  EXPECT_NE(camera_type, stitch::kCameraDualLens);
  std::remove(path.c_str());
}

}  // namespace
