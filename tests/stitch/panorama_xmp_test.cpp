// The panorama XMP packet as exiftool reads it: a valid packet with the
// photo-sphere properties of a full equirectangular image.
#include "stitch/panorama_xmp.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "jpeg_test_support.h"

namespace {

// Writes the packet to a file of its own and lets exiftool parse it, so the test checks what an
// independent reader understands and not the exact text of the XML.
TEST(PanoramaXmp, ExiftoolReadsAValidPacketWithTheSphereProperties) {
  for (const auto& [width, height] : {std::pair{5376, 2688}, std::pair{640, 320}}) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    const std::string packet = stitch::build_panorama_xmp(width, height);
    const std::string path = jpeg_test::temporary_path("panorama.xmp");
    jpeg_test::write_file(path, jpeg_test::Bytes(packet.begin(), packet.end()));
    int status = -1;
    // The -j option returns a JSON array with one object per file, and -n gives raw values instead
    // of readable descriptions, which the comparisons below depend on.
    const std::string report = jpeg_test::command_output(
        "exiftool -j -n -XMP-GPano:all " + jpeg_test::quoted(path), &status);
    ASSERT_EQ(status, 0) << report;
    const QJsonObject tags =
        QJsonDocument::fromJson(QByteArray::fromStdString(report)).array().at(0).toObject();
    EXPECT_EQ(tags.size(), 9) << report;  // SourceFile and the eight properties
    EXPECT_EQ(tags["ProjectionType"].toString(), "equirectangular");
    EXPECT_EQ(tags["UsePanoramaViewer"].toBool(), true);
    EXPECT_EQ(tags["FullPanoWidthPixels"].toInt(), width);
    EXPECT_EQ(tags["FullPanoHeightPixels"].toInt(), height);
    EXPECT_EQ(tags["CroppedAreaImageWidthPixels"].toInt(), width);
    EXPECT_EQ(tags["CroppedAreaImageHeightPixels"].toInt(), height);
    // The default of -1 matters: toInt() yields 0 for an absent tag, so without it a missing
    // offset would pass as a correct one.
    EXPECT_EQ(tags["CroppedAreaLeftPixels"].toInt(-1), 0);
    EXPECT_EQ(tags["CroppedAreaTopPixels"].toInt(-1), 0);
    const std::string validation =
        jpeg_test::command_output("exiftool -validate -warning -s3 " + jpeg_test::quoted(path));
    EXPECT_EQ(validation, "OK\n");
    std::remove(path.c_str());
  }
}

// The packet wrapper that lets a reader find the packet inside a file.
TEST(PanoramaXmp, PacketIsWrappedInXpacketInstructions) {
  const std::string packet = stitch::build_panorama_xmp(4000, 2000);
  EXPECT_EQ(packet.rfind("<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>", 0),
            0u);
  const std::string end = "<?xpacket end=\"w\"?>";
  // Guards the subtraction below, which would wrap around for a packet shorter than the trailer
  // and make substr throw. The comparison then demands that nothing follows the trailer, not even
  // a newline.
  ASSERT_GE(packet.size(), end.size());
  EXPECT_EQ(packet.substr(packet.size() - end.size()), end);
}

}  // namespace
