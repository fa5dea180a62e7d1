// The decoder's APP1 capture: the whole payload of each Exif APP1 segment,
// the later segment winning, a calibration block kept with the rest (the
// Exif rewrite leaves it behind).
#include <gtest/gtest.h>

#include "jpeg_test_support.h"

namespace {

using jpeg_test::Bytes;
using stitch_test::concat;
using stitch_test::jpeg_segment;

// The decoder's capture as bytes.
Bytes captured() {
  const stitch::CapturedApp1 capture = stitch::captured_app1();
  // A null pointer means nothing was captured and becomes an empty vector. A capture of length
  // zero would look the same here, so the cases test the pointer separately.
  if (capture.bytes == nullptr) return {};
  return Bytes(capture.bytes, capture.bytes + capture.length);
}

// A segment body of n bytes: "Exif", then a counting pattern.
Bytes app1_body(std::size_t n) {
  Bytes body{'E', 'x', 'i', 'f'};
  // Each byte depends only on its index, modulo 256: index 4 gives 31, index 5 gives 38. Bodies of
  // different lengths therefore share a prefix, and comparing them tells by length which one was
  // captured.
  for (std::size_t i = 4; i < n; ++i) body.push_back(static_cast<std::uint8_t>(i * 7 + 3));
  // Changes the size only when n is below 4, where it cuts the identifier itself short.
  body.resize(n);
  return body;
}

Bytes plain_jpeg() {
  jpeg_test::SourceSpec spec;
  spec.width = 32;
  spec.height = 16;
  return jpeg_test::libjpeg_source(spec);
}

// A JPEG with the given segments right after SOI.
Bytes jpeg_with(std::initializer_list<Bytes> segments) {
  Bytes head;
  for (const Bytes& segment : segments) stitch_test::append(head, segment);
  const Bytes jpeg = plain_jpeg();
  Bytes out{0xFF, 0xD8};
  stitch_test::append(out, head);
  // The first two bytes are skipped because out already starts with its own SOI.
  out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
  return out;
}

// The range is half-open and counts from the start of the segment body, so begin 4 drops "Exif": 4
// to 998 gives the 994 payload bytes.
Bytes bytes_of(const Bytes& from, std::size_t begin, std::size_t end) {
  return Bytes(from.begin() + static_cast<std::ptrdiff_t>(begin),
               from.begin() + static_cast<std::ptrdiff_t>(end));
}

// An empty expected value means that no capture may exist at all, not that one of length zero is
// kept.
struct CaptureCase {
  const char* name;
  Bytes jpeg;
  Bytes expected;
};

TEST(JpegApp1Capture, KeepsTheWholePayloadAfterExifOfTheLastExifSegment) {
  // A segment length of 1000 is 998 bytes of data: 994 after "Exif".
  const Bytes long_body = app1_body(998);
  // The longest segment there is: length 65535.
  const Bytes largest_body = app1_body(65533);
  const Bytes short_body = app1_body(40);
  // The NUL is appended as a character because a literal converted from a C string would end at
  // it.
  const Bytes xmp =
      stitch_test::text_bytes(std::string("http://ns.adobe.com/xap/1.0/") + '\0' + "<x:xmpmeta/>");
  const Bytes marker = stitch_test::text_bytes("ZELKOVAMEDIALABS");
  Bytes with_block = app1_body(300);
  // Body offset 104 is payload offset 100, since the capture starts after the four bytes of
  // "Exif". The next two blocks sit at payload offsets 0 and 736.
  std::copy(marker.begin(), marker.end(), with_block.begin() + 104);
  Bytes block_first = app1_body(300);
  std::copy(marker.begin(), marker.end(), block_first.begin() + 4);
  Bytes block_late = app1_body(998);
  std::copy(marker.begin(), marker.end(), block_late.begin() + 4 + 736);
  Bytes block_last = app1_body(300);
  // The marker is 16 characters long, so it fills body bytes 284 to 299 and ends with the segment.
  // A capture that loses even its last byte fails this case.
  std::copy(marker.begin(), marker.end(), block_last.end() - 16);
  const std::vector<CaptureCase> cases = {
      {"segment length 1000", jpeg_with({jpeg_segment(0xFFE1, long_body)}),
       bytes_of(long_body, 4, 998)},
      {"the largest segment", jpeg_with({jpeg_segment(0xFFE1, largest_body)}),
       bytes_of(largest_body, 4, 65533)},
      {"short", jpeg_with({jpeg_segment(0xFFE1, short_body)}), bytes_of(short_body, 4, 40)},
      {"data of 4 bytes", jpeg_with({jpeg_segment(0xFFE1, app1_body(4))}), {}},
      {"data of 2 bytes", jpeg_with({jpeg_segment(0xFFE1, Bytes{'E', 'x'})}), {}},
      {"empty segment", jpeg_with({jpeg_segment(0xFFE1, {})}), {}},
      {"no APP1", jpeg_with({}), {}},
      {"other identifiers are not captured",
       jpeg_with({jpeg_segment(0xFFE1, stitch_test::text_bytes("ABCD0123"))}), {}},
      {"later segment replaces",
       jpeg_with({jpeg_segment(0xFFE1, long_body), jpeg_segment(0xFFE1, short_body)}),
       bytes_of(short_body, 4, 40)},
      {"a later XMP segment keeps the Exif",
       jpeg_with({jpeg_segment(0xFFE1, short_body), jpeg_segment(0xFFE1, xmp)}),
       bytes_of(short_body, 4, 40)},
      {"later one-byte payload replaces",
       jpeg_with({jpeg_segment(0xFFE1, short_body), jpeg_segment(0xFFE1, app1_body(5))}),
       bytes_of(app1_body(5), 4, 5)},
      {"after APP0 and other segments",
       jpeg_with({jpeg_segment(0xFFE0, Bytes(14, 1)), jpeg_segment(0xFFE2, Bytes(30, 2)),
                  jpeg_segment(0xFFFE, Bytes(9, 'c')), jpeg_segment(0xFFE1, short_body)}),
       bytes_of(short_body, 4, 40)},
      {"a calibration block inside", jpeg_with({jpeg_segment(0xFFE1, with_block)}),
       bytes_of(with_block, 4, 300)},
      {"a calibration block at the start", jpeg_with({jpeg_segment(0xFFE1, block_first)}),
       bytes_of(block_first, 4, 300)},
      {"a calibration block past 736 bytes", jpeg_with({jpeg_segment(0xFFE1, block_late)}),
       bytes_of(block_late, 4, 998)},
      {"a calibration block at the end", jpeg_with({jpeg_segment(0xFFE1, block_last)}),
       bytes_of(block_last, 4, 300)},
  };
  for (const CaptureCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The capture outlives the decoder that filled it. Without this call, a case that expects
    // nothing, such as the 4-byte one, could see the payload of the case before it.
    stitch::clear_captured_app1();
    const jpeg_test::CodecDecode decoded = jpeg_test::codec_decode_bytes(c.jpeg);
    ASSERT_EQ(decoded.create_result, stitch::kJpegOk);
    EXPECT_EQ(captured(), c.expected);
    // Checks the pointer itself, because captured() returns an empty vector for both a null
    // pointer and a zero length.
    EXPECT_EQ(stitch::captured_app1().bytes == nullptr, c.expected.empty());
  }
  stitch::clear_captured_app1();
  EXPECT_EQ(stitch::captured_app1().bytes, nullptr);
  EXPECT_EQ(stitch::captured_app1().length, 0);
}

// APP1 segments between the scans of a progressive stream are met while
// decoding, and replace the capture then.
TEST(JpegApp1Capture, SegmentsBetweenScansReplaceTheCaptureWhileDecoding) {
  jpeg_test::SourceSpec spec;
  spec.width = 32;
  spec.height = 32;
  spec.progressive = true;
  const Bytes progressive = jpeg_test::libjpeg_source(spec);
  std::size_t second_sos = 0;
  int seen = 0;
  // Zero serves as "not found", which works because a JPEG begins with SOI and no SOS can be at
  // offset 0. Entropy-coded data cannot imitate the marker, as a 0xFF byte there is followed by a
  // stuffed zero.
  for (std::size_t i = 0; i + 1 < progressive.size() && second_sos == 0; ++i) {
    if (progressive[i] == 0xFF && progressive[i + 1] == 0xDA && ++seen == 2) second_sos = i;
  }
  ASSERT_GT(second_sos, 0u);
  const Bytes first = app1_body(20);
  const Bytes second = app1_body(30);
  Bytes jpeg = stitch_test::insert_jpeg_segment(progressive, jpeg_segment(0xFFE1, first),
                                                stitch_test::ExifPlace::kFirst);
  // The segment inserted after SOI moves everything behind it by marker, length field and body: 2
  // + 2 + 20 = 24 bytes. The offset found in the original stream must grow by that much.
  const std::size_t shifted = second_sos + 2 + first.size() + 2;
  const Bytes between = jpeg_segment(0xFFE1, second);
  // Inserting right at the second SOS puts the segment after the first scan's data and after any
  // tables that precede the second scan.
  jpeg.insert(jpeg.begin() + static_cast<std::ptrdiff_t>(shifted), between.begin(), between.end());

  stitch::clear_captured_app1();
  const std::string path = jpeg_test::temporary_path("scans.jpg");
  jpeg_test::write_file(path, jpeg);
  jpeg_test::File file(path, "rb");
  const stitch::JpegSource source{file.handle, nullptr, nullptr};
  jpeg_test::DecoderHandle handle;
  ASSERT_EQ(stitch::jpeg_decoder_create(&handle.decoder, &source), stitch::kJpegOk);
  // Creation has read the headers only as far as the first scan, so the capture is still the first
  // body's 16 payload bytes.
  EXPECT_EQ(captured(), bytes_of(first, 4, 20));
  jpeg_test::Yuv image(32, 32);
  stitch::PlaneSet planes = image.planes();
  int rows = 32;
  // Asking for all 32 rows makes the decoder read past the first scan, where it meets the second
  // segment. The capture has to be read again afterwards, as the bytes seen before this call are
  // no longer current.
  ASSERT_EQ(stitch::jpeg_decode_rows(handle.decoder, &planes, 0, &rows), stitch::kJpegOk);
  EXPECT_EQ(captured(), bytes_of(second, 4, 30));
  stitch::clear_captured_app1();
  std::remove(path.c_str());
}

}  // namespace
