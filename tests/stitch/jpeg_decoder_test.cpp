// The JPEG decoder: strips, every sampling and colour layout delivered as
// 4:2:0 against libjpeg's and ffmpeg's own decodes, damaged and absurd
// streams, arguments, and the memory it takes.
#include <gtest/gtest.h>

#include <map>
#include <tuple>

#include "jpeg_test_support.h"

namespace {

using jpeg_test::Bytes;
using jpeg_test::codec_decode;
using jpeg_test::codec_decode_bytes;
using jpeg_test::libjpeg_source;
using jpeg_test::SourceSpec;
using jpeg_test::Yuv;

// The size assertions come first so that the samples are compared only between planes of equal
// dimensions. A failed ASSERT returns from this helper alone: the calling test goes on, and what
// names the case in the log. A largest difference of 0 means the planes are identical sample for
// sample.
void expect_same_planes(const Yuv& actual, const Yuv& expected, const std::string& what) {
  ASSERT_EQ(actual.width, expected.width) << what;
  ASSERT_EQ(actual.height, expected.height) << what;
  EXPECT_EQ(jpeg_test::max_difference(actual.y, expected.y), 0) << what << ": Y";
  EXPECT_EQ(jpeg_test::max_difference(actual.u, expected.u), 0) << what << ": U";
  EXPECT_EQ(jpeg_test::max_difference(actual.v, expected.v), 0) << what << ": V";
}

// ---- Strips ----------------------------------------------------------------

TEST(JpegDecoderStrips, Height1000Is62StripsOf16AndOneOf8AndMatchesLibjpeg) {
  SourceSpec spec;
  spec.width = 96;
  spec.height = 1000;
  const Bytes jpeg = libjpeg_source(spec);
  const jpeg_test::CodecDecode decoded = codec_decode_bytes(jpeg);
  ASSERT_EQ(decoded.create_result, stitch::kJpegOk);
  // 1000 rows are 62 strips of 16 (992 rows) with 8 left over, so the last strip has to be
  // reported at its real height and not padded to 16.
  std::vector<int> expected(62, 16);
  expected.push_back(8);
  EXPECT_EQ(decoded.strips, expected);
  for (int result : decoded.results) EXPECT_EQ(result, stitch::kJpegOk);
  expect_same_planes(decoded.image, jpeg_test::libjpeg_raw_420(jpeg), "1000 rows");
}

// Odd sizes and strip heights that do not divide the 16-row bands: luma rows
// of width samples, chroma of ceil(width / 2), the chroma row of an even
// luma row delivered with it.
TEST(JpegDecoderStrips, AnyStripHeightAndOddSizesGiveTheSamePlanes) {
  // The sizes cover partial blocks in both directions. 17x9 has 9x5 chroma, 33x31 has 17x16, and
  // 1x1 still needs one sample in each chroma plane. 2x130 runs over many 16-row bands with chroma
  // a single column wide.
  const std::pair<int, int> sizes[] = {{1, 1}, {17, 9}, {33, 31}, {100, 75}, {2, 130}};
  for (const auto& [width, height] : sizes) {
    SourceSpec spec;
    spec.width = width;
    spec.height = height;
    const Bytes jpeg = libjpeg_source(spec);
    const Yuv reference = jpeg_test::libjpeg_raw_420(jpeg);
    // Odd strip heights make later calls start on odd luma rows, where no new chroma row is due.
    // 17 crosses a band edge by one row, and 1000 exceeds the tallest picture here (130), so a
    // single call has to deliver all of it.
    for (int strip : {1, 2, 3, 7, 16, 17, 1000}) {
      const std::string what = std::to_string(width) + "x" + std::to_string(height) +
                               " strips of " + std::to_string(strip);
      const jpeg_test::CodecDecode decoded = codec_decode_bytes(jpeg, strip);
      ASSERT_EQ(decoded.create_result, stitch::kJpegOk) << what;
      expect_same_planes(decoded.image, reference, what);
    }
  }
}

// The strip loop is written out by hand here to pin down the rows argument. It is both input and
// output: the caller passes the rows it has room for and reads back the rows it received.
TEST(JpegDecoderStrips, RowsAreLoweredToWhatRemainsAndZeroAtTheEnd) {
  SourceSpec spec;
  spec.width = 40;
  spec.height = 20;
  const std::string path = jpeg_test::temporary_path("source.jpg");
  jpeg_test::write_file(path, libjpeg_source(spec));
  jpeg_test::File file(path, "rb");
  // Leaving both allocator callbacks null is a valid choice. Giving just one of the two is
  // refused, as the argument test shows.
  const stitch::JpegSource source{file.handle, nullptr, nullptr};
  jpeg_test::DecoderHandle handle;
  ASSERT_EQ(stitch::jpeg_decoder_create(&handle.decoder, &source), stitch::kJpegOk);
  Yuv image(40, 20);
  stitch::PlaneSet planes = image.planes();
  int rows = 16;
  EXPECT_EQ(stitch::jpeg_decode_rows(handle.decoder, &planes, 0, &rows), stitch::kJpegOk);
  EXPECT_EQ(rows, 16);
  // The caller moves the plane pointers itself, since the decoder writes each strip at the address
  // it is handed. 16 luma rows go with 8 chroma rows in 4:2:0, so the chroma planes advance half
  // as far.
  planes.y += 16 * planes.y_stride;
  planes.u += 8 * planes.u_stride;
  planes.v += 8 * planes.v_stride;
  // The previous call may have overwritten rows, so the request is set again before each call. Of
  // the 20 rows 16 are gone, and asking for 16 more yields 4.
  rows = 16;
  EXPECT_EQ(stitch::jpeg_decode_rows(handle.decoder, &planes, 0, &rows), stitch::kJpegOk);
  EXPECT_EQ(rows, 4);
  // Asking past the last row is a success with 0 rows, not an error, so a caller can loop until
  // rows comes back as 0.
  rows = 16;
  EXPECT_EQ(stitch::jpeg_decode_rows(handle.decoder, &planes, 0, &rows), stitch::kJpegOk);
  EXPECT_EQ(rows, 0);
}

// ---- Sampling and colour layouts -------------------------------------------

// A JPEG made by ffmpeg's own encoder from the test pattern.
Bytes ffmpeg_source(int width, int height, const char* pixel_format) {
  const std::string raw = jpeg_test::temporary_path("pattern.rgb");
  const std::string out = jpeg_test::temporary_path(std::string(pixel_format) + ".jpg");
  jpeg_test::write_file(raw, jpeg_test::rgb_pattern(width, height));
  // The status starts as a failure, so a command that never sets it is not mistaken for one that
  // succeeded.
  int status = -1;
  jpeg_test::command_output("ffmpeg -nostdin -v error -y -f rawvideo -pix_fmt rgb24 -s " +
                                std::to_string(width) + "x" + std::to_string(height) + " -i " +
                                jpeg_test::quoted(raw) + " -pix_fmt " + pixel_format + " -q:v 2 " +
                                jpeg_test::quoted(out),
                            &status);
  // A fatal ASSERT cannot be used in a function that returns a value. The failure is recorded here
  // and an empty stream is returned, which the layout test then stops on before it tries to
  // decode.
  EXPECT_EQ(status, 0) << "ffmpeg could not make a " << pixel_format << " JPEG";
  Bytes jpeg = status == 0 ? jpeg_test::read_file(out) : Bytes{};
  std::remove(raw.c_str());
  std::remove(out.c_str());
  return jpeg;
}

// luma_h and luma_v are the luma sampling factors, which name the layout as the cases below use
// them: 2,2 is 4:2:0, 2,1 is 4:2:2, 1,2 is 4:4:0, 4,1 is 4:1:1 and 1,1 is 4:4:4. Fields not listed
// here, such as quality, keep the defaults of SourceSpec.
SourceSpec spec_of(int width, int height, J_COLOR_SPACE space, int luma_h, int luma_v,
                   bool progressive = false, unsigned int restart = 0) {
  SourceSpec spec;
  spec.width = width;
  spec.height = height;
  spec.space = space;
  spec.luma_h = luma_h;
  spec.luma_v = luma_v;
  spec.progressive = progressive;
  spec.restart_interval = restart;
  return spec;
}

// One stream with its two yardsticks: the largest sample difference allowed against libjpeg, and
// the lowest chroma PSNR accepted against ffmpeg.
struct LayoutCase {
  const char* name;
  Bytes jpeg;
  int tolerance;           // against libjpeg's decode: RGB is converted in floating point there
  double min_chroma_psnr;  // against ffmpeg's decode; 0 skips it
};

// The tolerant counterpart of expect_same_planes. With a tolerance of 0 it is just as strict, so
// the layouts that convert no colours are still held to exact equality.
void expect_close_planes(const Yuv& actual, const Yuv& expected, int tolerance) {
  ASSERT_EQ(actual.width, expected.width);
  ASSERT_EQ(actual.height, expected.height);
  EXPECT_LE(jpeg_test::max_difference(actual.y, expected.y), tolerance) << "Y";
  EXPECT_LE(jpeg_test::max_difference(actual.u, expected.u), tolerance) << "U";
  EXPECT_LE(jpeg_test::max_difference(actual.v, expected.v), tolerance) << "V";
}

// Each layout decodes to libjpeg's own output averaged down to 4:2:0 (for
// 4:2:0 streams exactly libjpeg's raw planes), and close to ffmpeg's
// independent decode. ffmpeg's IDCT and chroma filters differ from
// libjpeg's: luma agrees to about 65 dB and chroma to about 52 dB, while
// chroma one row out of place falls to about 22 dB. 4:1:1 chroma is
// replicated here but interpolated by ffmpeg (about 33 dB). ffmpeg scales
// the chroma of odd-height 4:2:2 by 77 / 39 rather than 2, so that case is
// held to libjpeg only.
TEST(JpegDecoderLayouts, EverySamplingAndColourLayoutArrivesAs420) {
  // The streams are all made while this table is built, before the first case runs, so a failing
  // ffmpeg command is reported ahead of the case names. The chroma floors sit between the expected
  // agreement and the 22 dB of a misplaced row: 45 below about 52, and 30 for 4:1:1 below about
  // 33. Grayscale streams carry no chroma, so a constant plane is compared and 99 can be asked
  // for.
  const std::vector<LayoutCase> cases = {
      {"4:2:2 from ffmpeg", ffmpeg_source(160, 96, "yuvj422p"), 0, 45},
      {"4:4:4 from ffmpeg", ffmpeg_source(160, 96, "yuvj444p"), 0, 45},
      {"4:2:0 from ffmpeg, odd size", ffmpeg_source(101, 77, "yuvj420p"), 0, 45},
      {"4:2:2 odd size", libjpeg_source(spec_of(101, 77, JCS_YCbCr, 2, 1)), 0, 0},
      {"4:4:0", libjpeg_source(spec_of(96, 64, JCS_YCbCr, 1, 2)), 0, 45},
      {"4:1:1", libjpeg_source(spec_of(96, 64, JCS_YCbCr, 4, 1)), 0, 30},
      {"grayscale", libjpeg_source(spec_of(90, 70, JCS_GRAYSCALE, 1, 1)), 0, 99},
      {"RGB", libjpeg_source(spec_of(96, 64, JCS_RGB, 1, 1)), 1, 45},
      {"progressive 4:2:0", libjpeg_source(spec_of(120, 90, JCS_YCbCr, 2, 2, true)), 0, 45},
      {"progressive 4:4:4", libjpeg_source(spec_of(120, 90, JCS_YCbCr, 1, 1, true)), 0, 45},
      {"restart markers 4:2:2", libjpeg_source(spec_of(96, 64, JCS_YCbCr, 2, 1, false, 1)), 0, 45},
      {"restart markers 4:2:0", libjpeg_source(spec_of(97, 65, JCS_YCbCr, 2, 2, false, 3)), 0, 45},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.jpeg.empty());
    // The stream goes through a real file because two readers need it: the decoder under test and,
    // further down, the ffmpeg command. It can be removed only after both are done.
    const std::string path = jpeg_test::temporary_path("layout.jpg");
    jpeg_test::write_file(path, c.jpeg);
    const jpeg_test::CodecDecode decoded = codec_decode(path);
    ASSERT_EQ(decoded.create_result, stitch::kJpegOk);
    for (int result : decoded.results) EXPECT_EQ(result, stitch::kJpegOk);
    expect_close_planes(decoded.image, jpeg_test::libjpeg_box_420(c.jpeg), c.tolerance);
    {
      jpeg_test::LibjpegDecode header(c.jpeg);
      const jpeg_component_info* comp = header.info.comp_info;
      // Whether a stream is 4:2:0 is read from its own header and not from the case name, so the
      // ffmpeg-made ones are recognised too. The colour space is tested first: a grayscale stream
      // has a single component, and comp[1] must not be read for it.
      if (header.info.jpeg_color_space == JCS_YCbCr && comp[0].h_samp_factor == 2 &&
          comp[0].v_samp_factor == 2 && comp[1].h_samp_factor == 1 && comp[1].v_samp_factor == 1) {
        expect_same_planes(decoded.image, jpeg_test::libjpeg_raw_420(c.jpeg), "libjpeg, raw");
      }
    }
    // A floor of 0 skips the luma comparison as well as the chroma one. The luma floor of 50 dB
    // leaves room below the usual 65 or so, yet a shifted or wrongly scaled plane would not reach
    // it.
    if (c.min_chroma_psnr > 0) {
      const Yuv ffmpeg = jpeg_test::ffmpeg_420(path, decoded.image.width, decoded.image.height);
      EXPECT_GE(jpeg_test::psnr(decoded.image.y, ffmpeg.y), 50);
      EXPECT_GE(jpeg_test::psnr(decoded.image.u, ffmpeg.u), c.min_chroma_psnr);
      EXPECT_GE(jpeg_test::psnr(decoded.image.v, ffmpeg.v), c.min_chroma_psnr);
    }
    std::remove(path.c_str());
  }
}

// CMYK streams as Adobe's applications write them (inverted, with the Adobe
// segment libjpeg adds), plain and YCCK-transformed: a flat colour arrives
// as the YCbCr of the colour it prints.
TEST(JpegDecoderLayouts, AdobeCmykAndYcckArriveAsTheirColour) {
  // The expected values follow from the JFIF formulas. Cyan ink prints R 0, G 255, B 255: Y is
  // (0.587 + 0.114) x 255, about 179; Cb is 128 + (0.5 - 0.331) x 255, about 171; Cr is 128 - 0.5
  // x 255, about 0. Half black scales white by 128 / 255 and gives the neutral grey 128.
  struct Ink {
    const char* name;
    std::uint8_t cmyk[4];  // as stored: 255 is no ink
    int y, u, v;           // JFIF YCbCr of the printed colour
  };
  const Ink inks[] = {
      {"white", {255, 255, 255, 255}, 255, 128, 128},
      {"cyan ink (no red)", {0, 255, 255, 255}, 179, 171, 0},
      {"black ink", {255, 255, 255, 0}, 0, 128, 128},
      {"half black", {255, 255, 255, 128}, 128, 128, 128},
  };
  for (J_COLOR_SPACE space : {JCS_CMYK, JCS_YCCK}) {
    for (const Ink& ink : inks) {
      SCOPED_TRACE(std::string(ink.name) + (space == JCS_CMYK ? " CMYK" : " YCCK"));
      SourceSpec spec = spec_of(24, 18, space, 1, 1);
      // Top quality keeps the quantisation error small enough for the tolerance of 2 used below.
      spec.quality = 100;
      Bytes pixels;
      // Each pixel takes four bytes in C, M, Y, K order, so 24 x 18 pixels make 1728 bytes. With
      // one colour throughout, averaging the chroma down to 4:2:0 cannot change it, and what
      // remains to be tested is the colour conversion.
      for (int i = 0; i < spec.width * spec.height; ++i)
        pixels.insert(pixels.end(), ink.cmyk, ink.cmyk + 4);
      const jpeg_test::CodecDecode decoded = codec_decode_bytes(libjpeg_source(spec, pixels));
      ASSERT_EQ(decoded.create_result, stitch::kJpegOk);
      for (std::uint8_t sample : decoded.image.y) EXPECT_NEAR(sample, ink.y, 2);
      for (std::uint8_t sample : decoded.image.u) EXPECT_NEAR(sample, ink.u, 2);
      for (std::uint8_t sample : decoded.image.v) EXPECT_NEAR(sample, ink.v, 2);
    }
  }
}

// ---- Downscaling -----------------------------------------------------------

TEST(JpegDecoderScale, DownscaledOutputMatchesLibjpegScaledDecode) {
  // 203 x 101 divides by none of the scales, so each output size has to be rounded, and the
  // partial blocks at the right and bottom edges are scaled too.
  SourceSpec spec = spec_of(203, 101, JCS_YCbCr, 2, 2);
  const Bytes jpeg = libjpeg_source(spec);
  const std::string path = jpeg_test::temporary_path("scaled.jpg");
  jpeg_test::write_file(path, jpeg);
  for (std::int32_t scale : {2, 4, 8}) {
    SCOPED_TRACE(scale);
    jpeg_test::File file(path, "rb");
    const stitch::JpegSource source{file.handle, nullptr, nullptr};
    jpeg_test::DecoderHandle handle;
    ASSERT_EQ(stitch::jpeg_decoder_create(&handle.decoder, &source), stitch::kJpegOk);
    // The scale has to be set between creation and the first decoded row. The last argument is the
    // size of the value in bytes, 4 for one 32-bit integer and 8 for the size pairs read below.
    ASSERT_EQ(stitch::jpeg_decoder_set(handle.decoder, stitch::kJpegPropScale, &scale, 4),
              stitch::kJpegOk);
    std::int32_t image_size[2] = {};
    std::int32_t output_size[2] = {};
    ASSERT_EQ(stitch::jpeg_decoder_get(handle.decoder, stitch::kJpegPropImageSize, image_size, 8),
              stitch::kJpegOk);
    ASSERT_EQ(stitch::jpeg_decoder_get(handle.decoder, stitch::kJpegPropOutputSize, output_size, 8),
              stitch::kJpegOk);
    // The image size goes on describing the stream and ignores the scale; only the output size
    // follows it.
    EXPECT_EQ(image_size[0], 203);
    EXPECT_EQ(image_size[1], 101);
    // The output size rounds up. Scale 4 gives (203 + 3) / 4 = 51 by (101 + 3) / 4 = 26, and scale
    // 8 gives 26 by 13. A buffer sized by rounding down would lack the last column and row.
    EXPECT_EQ(output_size[0], (203 + scale - 1) / scale);
    EXPECT_EQ(output_size[1], (101 + scale - 1) / scale);
    Yuv image(output_size[0], output_size[1]);
    stitch::PlaneSet planes = image.planes();
    // The whole output is asked for in one call, and the height is counted in scaled rows.
    int rows = image.height;
    ASSERT_EQ(stitch::jpeg_decode_rows(handle.decoder, &planes, 0, &rows), stitch::kJpegOk);
    EXPECT_EQ(rows, image.height);
    expect_same_planes(image, jpeg_test::libjpeg_box_420(jpeg, scale), "scaled");
    // The output size is fixed once decoding has begun.
    const std::int32_t one = 1;
    EXPECT_EQ(stitch::jpeg_decoder_set(handle.decoder, stitch::kJpegPropScale, &one, 4),
              stitch::kJpegErrState);
  }
  std::remove(path.c_str());
}

// ---- Damaged streams -------------------------------------------------------

TEST(JpegDecoderDamage, EveryCutInsideTheHeadersFailsCreation) {
  // A long Exif segment is put in first so that many of the cuts fall inside a segment's payload,
  // besides those that split a marker or a length field.
  const Bytes jpeg = stitch_test::insert_jpeg_segment(
      libjpeg_source(spec_of(48, 32, JCS_YCbCr, 2, 2)), stitch_test::exif_segment(Bytes(300, 0x41)),
      stitch_test::ExifPlace::kFirst);
  const std::size_t scan = jpeg_test::scan_data_offset(jpeg);
  // The loop runs from the empty file up to one byte short of the scan data. The next test begins
  // at exactly that offset and expects creation to succeed, so the two together fix the boundary
  // between refused and accepted.
  for (std::size_t cut = 0; cut < scan; ++cut) {
    const Bytes head(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(cut));
    const jpeg_test::CodecDecode decoded = codec_decode_bytes(head);
    EXPECT_NE(decoded.create_result, stitch::kJpegOk) << "cut at " << cut << " of " << scan;
  }
}

// A stream that ends inside its scan data, or whose data hold a marker,
// fails: libjpeg would go on and make up flat grey rows. The rows before
// the damage are the intact stream's, and the damage names how many.
TEST(JpegDecoderDamage, ACutOrCorruptScanFailsAndNamesTheIntactRows) {
  for (bool progressive : {false, true}) {
    const Bytes jpeg = libjpeg_source(spec_of(80, 70, JCS_YCbCr, 2, 2, progressive));
    const jpeg_test::CodecDecode whole = codec_decode_bytes(jpeg);
    ASSERT_EQ(whole.damage[0], stitch::kJpegDamageNone);
    ASSERT_EQ(whole.damage[1], 70);
    const std::size_t scan = jpeg_test::scan_data_offset(jpeg);
    const std::size_t middle = (scan + jpeg.size()) / 2;
    Bytes marked = jpeg;  // an RST marker where none may be
    marked[middle] = 0xFF;
    marked[middle + 1] = 0xD3;
    struct Case {
      const char* name;
      Bytes stream;
      int damage;
    };
    const Case cases[] = {
        {"cut at the scan", Bytes(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(scan + 1)),
         stitch::kJpegDamageCutShort},
        {"cut halfway", Bytes(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(middle)),
         stitch::kJpegDamageCutShort},
        {"a marker halfway", marked, stitch::kJpegDamageCorrupt},
    };
    for (const Case& c : cases) {
      // Halfway through a progressive stream may be a table between scans.
      if (progressive && c.damage == stitch::kJpegDamageCorrupt) continue;
      SCOPED_TRACE(std::string(progressive ? "progressive, " : "baseline, ") + c.name);
      const jpeg_test::CodecDecode decoded = codec_decode_bytes(c.stream);
      ASSERT_EQ(decoded.create_result, stitch::kJpegOk);
      ASSERT_FALSE(decoded.results.empty());
      EXPECT_EQ(decoded.results.back(), stitch::kJpegErrDecode);
      EXPECT_EQ(decoded.damage[0], c.damage);
      const int intact = decoded.damage[1];
      // Whole iMCU rows; a progressive stream that lacks its later scans
      // has every row, without their detail.
      if (progressive && intact == 70) {
        EXPECT_EQ(c.damage, stitch::kJpegDamageCutShort);
      } else {
        EXPECT_EQ(intact % 16, 0) << intact;
      }
      EXPECT_LE(intact, progressive ? 70 : 69);
      int delivered = 0;
      for (int rows : decoded.strips) delivered += rows;
      EXPECT_LE(delivered, intact);
      // What was delivered is the intact stream's picture, for a baseline
      // stream row by row (a progressive one is read whole first).
      if (!progressive && c.stream.size() > scan + 1) {
        EXPECT_GT(intact, 0);
      }
      for (int row = 0; row < delivered; ++row)
        for (int x = 0; x < 80; ++x)
          ASSERT_EQ(decoded.image.y[static_cast<std::size_t>(row) * 80 + x],
                    whole.image.y[static_cast<std::size_t>(row) * 80 + x])
              << "row " << row;
      // The decoder stays failed.
      EXPECT_EQ(decoded.strips.back(), 0);
    }
    // Only the EOI marker missing: every row is there.
    const jpeg_test::CodecDecode no_eoi =
        codec_decode_bytes(Bytes(jpeg.begin(), jpeg.end() - 2));
    int delivered = 0;
    for (int rows : no_eoi.strips) delivered += rows;
    EXPECT_EQ(delivered, 70) << (progressive ? "progressive" : "baseline");
    for (int result : no_eoi.results) EXPECT_EQ(result, stitch::kJpegOk);
    EXPECT_EQ(no_eoi.damage[0], stitch::kJpegDamageNone);
  }
}

TEST(JpegDecoderDamage, GarbageAndForeignFilesAreRefused) {
  Bytes noise(4000);
  // A fixed formula keeps the noise the same from run to run. It begins 7, 138, so it lacks the FF
  // D8 that opens a JPEG; the next input puts those two bytes in front to get past that first
  // check.
  for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<std::uint8_t>(i * 131 + 7);
  Bytes soi_then_noise{0xFF, 0xD8};
  soi_then_noise.insert(soi_then_noise.end(), noise.begin(), noise.end());
  const Bytes png_signature{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13};
  // The last input is made of valid markers only, a start followed at once by an end. It has no
  // frame to decode and must be refused as well.
  for (const Bytes& file :
       {Bytes{}, noise, soi_then_noise, png_signature, Bytes{0xFF, 0xD8, 0xFF, 0xD9}}) {
    const jpeg_test::CodecDecode decoded = codec_decode_bytes(file);
    EXPECT_NE(decoded.create_result, stitch::kJpegOk);
  }
}

// Sampling libjpeg cannot decode is refused when the decoder is created,
// not found out later while decoding.
TEST(JpegDecoderDamage, UndecodableSamplingIsRefusedAtCreation) {
  struct Case {
    const char* name;
    std::uint8_t y, cb, cr;  // sampling bytes (h << 4 | v) of the frame header
  };
  // In the first case Y has 4 x 4 blocks and each chroma component one, 18 in all, where libjpeg
  // allows 10 per MCU. The second has 3 + 2 + 1 = 6 blocks and passes that limit, but 3 luma
  // columns to 2 of Cb is no whole-number ratio.
  const Case cases[] = {
      {"18 blocks per MCU", 0x44, 0x11, 0x11},
      {"chroma ratio 3:2", 0x31, 0x21, 0x11},
  };
  const Bytes jpeg = libjpeg_source(spec_of(64, 32, JCS_YCbCr, 2, 2));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes changed = jpeg;
    for (const jpeg_test::Segment& segment : jpeg_test::walk_markers(jpeg)) {
      if (segment.marker != 0xC0) continue;
      // Length, precision, height, width, count, then (id, sampling, table) each.
      const std::size_t first = segment.offset + 4 + 6 + 1;
      changed[first] = c.y;
      changed[first + 3] = c.cb;
      changed[first + 6] = c.cr;
    }
    EXPECT_EQ(codec_decode_bytes(changed).create_result, stitch::kJpegErrDecode);
  }
}

// Thousands of scans would keep the decoder busy for nothing; a repeated
// scan is only a warning to libjpeg, so a hundred of them still decode.
// The first scan (DC, first pass) is repeated: it sets its coefficients
// afresh each time, where a repeated refinement scan reads as corrupt data.
TEST(JpegDecoderDamage, AStreamOfEndlessScansIsRefused) {
  const Bytes jpeg = libjpeg_source(spec_of(32, 32, JCS_YCbCr, 2, 2, true));
  std::size_t first_sos = 0;
  while (first_sos + 1 < jpeg.size() && !(jpeg[first_sos] == 0xFF && jpeg[first_sos + 1] == 0xDA))
    ++first_sos;
  ASSERT_LT(first_sos + 4, jpeg.size());
  // The scan ends at the first marker after its header that is neither a
  // stuffed byte nor a restart marker.
  std::size_t scan_end = first_sos + 2 + (std::size_t{jpeg[first_sos + 2]} << 8 | jpeg[first_sos + 3]);
  while (scan_end + 1 < jpeg.size() &&
         !(jpeg[scan_end] == 0xFF && jpeg[scan_end + 1] != 0 &&
           (jpeg[scan_end + 1] < 0xD0 || jpeg[scan_end + 1] > 0xD7)))
    ++scan_end;
  ASSERT_LT(scan_end, jpeg.size() - 2);
  const Bytes last_scan(jpeg.begin() + static_cast<std::ptrdiff_t>(first_sos),
                        jpeg.begin() + static_cast<std::ptrdiff_t>(scan_end));
  for (const auto& [repeats, expected_rows, expected_result] :
       {std::tuple{100, 32, stitch::kJpegOk}, std::tuple{600, 0, stitch::kJpegErrDecode}}) {
    SCOPED_TRACE(repeats);
    Bytes many(jpeg.begin(), jpeg.end() - 2);
    for (int i = 0; i < repeats; ++i) many.insert(many.end(), last_scan.begin(), last_scan.end());
    many.insert(many.end(), {0xFF, 0xD9});
    const jpeg_test::CodecDecode decoded = codec_decode_bytes(many, 32);
    ASSERT_EQ(decoded.create_result, stitch::kJpegOk);
    ASSERT_FALSE(decoded.results.empty());
    EXPECT_EQ(decoded.results.front(), expected_result);
    EXPECT_EQ(decoded.strips.front(), expected_rows);
  }
}

// ---- Memory ----------------------------------------------------------------

// The caller's allocator serves the decoder; it never asks for more than a
// band of rows, and everything it took is given back.
struct CountingAllocator {
  static inline std::map<void*, std::size_t> live;
  static inline std::size_t largest = 0;
  static inline int calls = 0;
  static void* allocate(std::size_t size) {
    void* block = std::malloc(size);
    live[block] = size;
    // This records the largest single request, not the total held at one time.
    largest = std::max(largest, size);
    ++calls;
    return block;
  }
  static void free(void* block) {
    live.erase(block);
    std::free(block);
  }
  // Clears the records only; blocks that are still allocated are not released.
  static void reset() {
    live.clear();
    largest = 0;
    calls = 0;
  }
};

// A frame header that claims 65500 x 65500 over a few bytes of scan.
Bytes absurd_frame(bool progressive) {
  // 16 x 16 in 4:2:0 is a single MCU, which keeps the scan down to a few bytes whatever size the
  // header goes on to claim.
  Bytes jpeg = libjpeg_source(spec_of(16, 16, JCS_YCbCr, 2, 2, progressive));
  for (const jpeg_test::Segment& segment : jpeg_test::walk_markers(jpeg)) {
    if (segment.marker == 0xC0 || segment.marker == 0xC2) {
      // Counted from the marker, the height lies at offset 5 (after 2 bytes of marker, 2 of length
      // and 1 of precision) and the width at 7. FF DC is 255 x 256 + 220 = 65500, the largest
      // dimension libjpeg accepts.
      for (std::size_t at : {segment.offset + 5, segment.offset + 7}) {
        jpeg[at] = 0xFF;
        jpeg[at + 1] = 0xDC;
      }
    }
  }
  return jpeg;
}

TEST(JpegDecoderMemory, AbsurdFrameSizesCostNoMoreThanABand) {
  for (bool progressive : {false, true}) {
    SCOPED_TRACE(progressive ? "progressive" : "baseline");
    CountingAllocator::reset();
    const std::string path = jpeg_test::temporary_path("absurd.jpg");
    jpeg_test::write_file(path, absurd_frame(progressive));
    {
      jpeg_test::File file(path, "rb");
      const stitch::JpegSource source{file.handle, CountingAllocator::allocate,
                                      CountingAllocator::free};
      jpeg_test::DecoderHandle handle;
      ASSERT_EQ(stitch::jpeg_decoder_create(&handle.decoder, &source), stitch::kJpegOk);
      std::int32_t size[2] = {};
      ASSERT_EQ(stitch::jpeg_decoder_get(handle.decoder, stitch::kJpegPropImageSize, size, 8),
                stitch::kJpegOk);
      EXPECT_EQ(size[0], 65500);
      EXPECT_EQ(size[1], 65500);
      // One strip of the full width; the job would not have the memory for
      // the whole picture, but the decoder needs none of it.
      Yuv strip(65500, 16);
      stitch::PlaneSet planes = strip.planes();
      int rows = 16;
      const int result = stitch::jpeg_decode_rows(handle.decoder, &planes, 0, &rows);
      if (progressive) {
        // Progressive streams need libjpeg's whole-image coefficients: the
        // decoder's memory cap refuses them.
        EXPECT_EQ(result, stitch::kJpegErrNoMemory);
      } else {
        // The band was allocated and decoding began; the few bytes of scan
        // run out in the first band, which is refused as cut short.
        EXPECT_EQ(result, stitch::kJpegErrDecode);
      }
      EXPECT_EQ(rows, 0);
      EXPECT_GT(CountingAllocator::calls, 0);
      EXPECT_LT(CountingAllocator::largest, 48u * 65536u);
    }
    EXPECT_TRUE(CountingAllocator::live.empty());
    std::remove(path.c_str());
  }
}

// ---- Arguments -------------------------------------------------------------

TEST(JpegDecoderArguments, InvalidArgumentsAreRefusedWith8001) {
  const std::string path = jpeg_test::temporary_path("source.jpg");
  jpeg_test::write_file(path, libjpeg_source(spec_of(32, 20, JCS_YCbCr, 2, 2)));
  jpeg_test::File file(path, "rb");
  const stitch::JpegSource source{file.handle, nullptr, nullptr};
  stitch::JpegDecoder* none = nullptr;
  const stitch::JpegSource no_file{nullptr, nullptr, nullptr};
  const stitch::JpegSource half_allocator{file.handle, CountingAllocator::allocate, nullptr};
  EXPECT_EQ(stitch::jpeg_decoder_create(nullptr, &source), stitch::kJpegErrInvalidArgument);
  EXPECT_EQ(stitch::jpeg_decoder_create(&none, nullptr), stitch::kJpegErrInvalidArgument);
  EXPECT_EQ(stitch::jpeg_decoder_create(&none, &no_file), stitch::kJpegErrInvalidArgument);
  EXPECT_EQ(stitch::jpeg_decoder_create(&none, &half_allocator), stitch::kJpegErrInvalidArgument);
  // The refused calls must leave the caller's pointer as it was, so a null handle stays null.
  EXPECT_EQ(none, nullptr);

  jpeg_test::DecoderHandle handle;
  ASSERT_EQ(stitch::jpeg_decoder_create(&handle.decoder, &source), stitch::kJpegOk);
  stitch::JpegDecoder* decoder = handle.decoder;
  std::int32_t pair[2] = {};
  // 2 is a valid scale, so when it is passed with a size of 8 further down, the wrong size is the
  // only possible reason for the refusal.
  std::int32_t number = 2;
  EXPECT_EQ(stitch::jpeg_decoder_get(nullptr, stitch::kJpegPropImageSize, pair, 8),
            stitch::kJpegErrInvalidArgument);
  EXPECT_EQ(stitch::jpeg_decoder_get(decoder, stitch::kJpegPropImageSize, nullptr, 8),
            stitch::kJpegErrInvalidArgument);
  EXPECT_EQ(stitch::jpeg_decoder_get(decoder, stitch::kJpegPropImageSize, pair, 4),
            stitch::kJpegErrInvalidArgument);
  EXPECT_EQ(stitch::jpeg_decoder_get(decoder, stitch::kJpegPropOutputSize, pair, 4),
            stitch::kJpegErrInvalidArgument);
  EXPECT_EQ(stitch::jpeg_decoder_get(decoder, stitch::kJpegPropScale, pair, 8),
            stitch::kJpegErrInvalidArgument);
  EXPECT_EQ(stitch::jpeg_decoder_get(decoder, 0x1002, pair, 8), stitch::kJpegErrInvalidArgument);
  // The size of 8 is right for this property, so the refusal shows that the image size can be read
  // but not set.
  EXPECT_EQ(stitch::jpeg_decoder_set(decoder, stitch::kJpegPropImageSize, pair, 8),
            stitch::kJpegErrInvalidArgument);
  EXPECT_EQ(stitch::jpeg_decoder_set(decoder, stitch::kJpegPropScale, &number, 8),
            stitch::kJpegErrInvalidArgument);
  for (std::int32_t bad_scale : {0, 3, 16, -1}) {
    EXPECT_EQ(stitch::jpeg_decoder_set(decoder, stitch::kJpegPropScale, &bad_scale, 4),
              stitch::kJpegErrInvalidArgument);
  }
  // number still holds 2 from above. Reading back 1 shows both that the value is written and that
  // none of the refused calls changed the scale.
  EXPECT_EQ(stitch::jpeg_decoder_get(decoder, stitch::kJpegPropScale, &number, 4), stitch::kJpegOk);
  EXPECT_EQ(number, 1);

  Yuv image(32, 20);
  stitch::PlaneSet planes = image.planes();
  int rows = 16;
  EXPECT_EQ(stitch::jpeg_decode_rows(nullptr, &planes, 0, &rows), stitch::kJpegErrInvalidArgument);
  EXPECT_EQ(stitch::jpeg_decode_rows(decoder, nullptr, 0, &rows), stitch::kJpegErrInvalidArgument);
  EXPECT_EQ(stitch::jpeg_decode_rows(decoder, &planes, 0, nullptr),
            stitch::kJpegErrInvalidArgument);
  rows = -1;
  EXPECT_EQ(stitch::jpeg_decode_rows(decoder, &planes, 0, &rows), stitch::kJpegErrInvalidArgument);
  stitch::PlaneSet narrow = planes;
  // A picture 32 wide has 16 chroma samples per row, so a stride of 15 is one short and rows would
  // overlap.
  narrow.u_stride = 15;
  rows = 16;
  EXPECT_EQ(stitch::jpeg_decode_rows(decoder, &narrow, 0, &rows), stitch::kJpegErrInvalidArgument);
  stitch::PlaneSet missing = planes;
  missing.v = nullptr;
  rows = 16;
  EXPECT_EQ(stitch::jpeg_decode_rows(decoder, &missing, 0, &rows), stitch::kJpegErrInvalidArgument);
  // None of that cost a row.
  rows = 20;
  // All 20 rows must still be there. Had one of the refused calls consumed a 16-row band, only 4
  // would come back.
  EXPECT_EQ(stitch::jpeg_decode_rows(decoder, &planes, 0, &rows), stitch::kJpegOk);
  EXPECT_EQ(rows, 20);
  EXPECT_EQ(stitch::jpeg_decoder_destroy(nullptr), stitch::kJpegOk);
  std::remove(path.c_str());
}

}  // namespace
