// The JPEG encoder: quantisation tables against libjpeg's Annex K tables,
// the stream layout by a marker walk, round trips through libjpeg and
// ffmpeg, and the encoder's refusals.
#include <gtest/gtest.h>

#include <map>

#include "jpeg_test_support.h"

namespace {

using jpeg_test::Bytes;
using jpeg_test::EncodeSettings;
using jpeg_test::Yuv;

// Both sizes stay below 256, so the frame header check can write them as a zero high byte and one
// low byte. 40 rows are two and a half 16-row MCU rows, so the bottom edge needs padding as well.
constexpr int kWidth = 96;
constexpr int kHeight = 40;

// Encodes the test pattern; the stream's bytes.
Bytes encode_pattern(const EncodeSettings& settings, int width = kWidth, int height = kHeight) {
  // The picture depends only on the size, so two streams of the same size can differ only through
  // their settings. A failed encode is recorded without stopping, because this function has to
  // return a value.
  Yuv image = jpeg_test::yuv_pattern(width, height);
  const std::string path = jpeg_test::temporary_path("encoded.jpg");
  EXPECT_EQ(jpeg_test::codec_encode(image, path, settings), stitch::kJpegOk);
  Bytes jpeg = jpeg_test::read_file(path);
  std::remove(path.c_str());
  return jpeg;
}

EncodeSettings with_quality(int quality) {
  EncodeSettings settings;
  settings.quality = quality;
  return settings;
}

// ---- Quantisation ----------------------------------------------------------

// The Annex K tables as libjpeg holds them: scale 100 leaves them unchanged.
void annex_k_tables(unsigned int (&luminance)[64], unsigned int (&chrominance)[64]) {
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  // The order matters to libjpeg: the error manager must be in place before the compressor is
  // created, and the input colour space must be set before jpeg_set_defaults, which derives the
  // stream's colour space from it.
  info.in_color_space = JCS_YCbCr;
  info.input_components = 3;
  jpeg_set_defaults(&info);
  jpeg_set_linear_quality(&info, 100, FALSE);
  // The tables belong to the compressor and go away with jpeg_destroy_compress, so they are copied
  // out first. libjpeg keeps quantval in natural order, the order in which stream_table returns
  // it, so the two compare entry by entry.
  for (int i = 0; i < 64; ++i) {
    luminance[i] = info.quant_tbl_ptrs[0]->quantval[i];
    chrominance[i] = info.quant_tbl_ptrs[1]->quantval[i];
  }
  jpeg_destroy_compress(&info);
}

// Adding 50 before dividing by 100 rounds to the nearest integer. An entry of 16 at scale 30 gives
// 530 / 100 = 5. The clamp keeps entries usable: scale 0 would give a divisor of 0 and becomes 1,
// and 16 at scale 5000 is 800 and becomes 255, the most an 8-bit table holds.
std::vector<unsigned int> scaled(const unsigned int (&base)[64], int scale) {
  std::vector<unsigned int> table;
  for (unsigned int entry : base) {
    const long value = (static_cast<long>(entry) * scale + 50) / 100;
    table.push_back(static_cast<unsigned int>(std::clamp(value, 1L, 255L)));
  }
  return table;
}

// The tables a decoder reads from the stream (natural order).
std::vector<unsigned int> stream_table(const Bytes& jpeg, int slot) {
  jpeg_test::LibjpegDecode decode(jpeg);
  const JQUANT_TBL* table = decode.info.quant_tbl_ptrs[slot];
  // A slot the stream never defined gives an empty vector, so the comparison fails cleanly and no
  // null table is read. The entries are copied because the table belongs to decode, which ends
  // with this function.
  if (table == nullptr) return {};
  return std::vector<unsigned int>(table->quantval, table->quantval + 64);
}

TEST(JpegEncoderQuality, QualityGivesTheScaledAnnexKTables) {
  unsigned int luminance[64];
  unsigned int chrominance[64];
  annex_k_tables(luminance, chrominance);
  struct Case {
    int quality;
    int luma_scale;
    int chroma_scale;
  };
  // From 50 upwards the scale is 200 - 2 x quality, so 85 gives 30. Below 50 it is 5000 / quality,
  // so 49 gives 102. Chroma follows the same rule but stops at 240: quality 21 gives 238 for both,
  // while 20 gives 250 for luma and 240 for chroma. Qualities outside 1 to 100 act as the nearest
  // end, so 0 and -7 behave as 1, and 150 as 100.
  const Case cases[] = {
      {100, 0, 0},    {99, 2, 2},      {90, 20, 20},   {85, 30, 30},   {50, 100, 100},
      {49, 102, 102}, {21, 238, 238},  {20, 250, 240}, {10, 500, 240}, {1, 5000, 240},
      {0, 5000, 240}, {-7, 5000, 240}, {150, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("quality " + std::to_string(c.quality));
    const Bytes jpeg = encode_pattern(with_quality(c.quality));
    EXPECT_EQ(stream_table(jpeg, 0), scaled(luminance, c.luma_scale));
    EXPECT_EQ(stream_table(jpeg, 1), scaled(chrominance, c.chroma_scale));
  }
  // What the rules above mean for three tables, spelled out.
  EXPECT_EQ(stream_table(encode_pattern(with_quality(100)), 0), std::vector<unsigned int>(64, 1));
  // The first luminance entry is 16, so this expects 370 / 100 = 3.
  EXPECT_EQ(stream_table(encode_pattern(with_quality(90)), 0).front(), (16u * 20 + 50) / 100);
  const std::vector<unsigned int> low = stream_table(encode_pattern(with_quality(10)), 1);
  EXPECT_EQ(low.front(), (17u * 240 + 50) / 100);  // 41, not the 85 of scale 500
  EXPECT_EQ(low.back(), (99u * 240 + 50) / 100);   // 238, not clamped to 255
}

// Only properties are exercised, so no rows are written and the encoder is dropped without a
// finish.
TEST(JpegEncoderQuality, QualityReadsBackClamped) {
  const std::string path = jpeg_test::temporary_path("unused.jpg");
  jpeg_test::File file(path, "wb");
  const stitch::JpegSink sink{file.handle, 16, 16, stitch::kJpegLayoutYuv420, nullptr, nullptr};
  jpeg_test::EncoderHandle handle;
  ASSERT_EQ(stitch::jpeg_encoder_create(&handle.encoder, &sink), stitch::kJpegOk);
  std::int32_t value = 0;
  ASSERT_EQ(stitch::jpeg_encoder_get(handle.encoder, stitch::kJpegPropQuality, &value, 4),
            stitch::kJpegOk);
  EXPECT_EQ(value, stitch::kJpegDefaultQuality);
  // Out-of-range qualities are accepted and clamped, not refused: setting succeeds and reading
  // returns the value in use, so 0 reads back as 1 and 101 as 100.
  for (const auto& [set, read] : {std::pair{0, 1}, std::pair{101, 100}, std::pair{42, 42}}) {
    ASSERT_EQ(stitch::jpeg_encoder_set(handle.encoder, stitch::kJpegPropQuality, &set, 4),
              stitch::kJpegOk);
    ASSERT_EQ(stitch::jpeg_encoder_get(handle.encoder, stitch::kJpegPropQuality, &value, 4),
              stitch::kJpegOk);
    EXPECT_EQ(value, read);
  }
  std::remove(path.c_str());
}

// ---- Stream layout ---------------------------------------------------------

constexpr int kSoi = 0xD8, kApp0 = 0xE0, kApp1 = 0xE1, kDqt = 0xDB, kSof0 = 0xC0, kDht = 0xC4,
              kDri = 0xDD, kSos = 0xDA, kEoi = 0xD9;

// The zero byte ends the namespace inside the segment and is part of what is compared. It has to
// be added as a character of its own, since a string built from a literal stops before the
// terminator.
const std::string kXmpNamespace = std::string("http://ns.adobe.com/xap/1.0/") + '\0';

// The payload begins with the two zero bytes that complete the Exif identifier, followed by a
// big-endian TIFF header (MM, 42). The encoder itself puts only the four letters in front. The
// rest is a fixed filler pattern, and the final resize matters only for sizes below 6.
Bytes exif_payload(std::size_t size) {
  Bytes payload{0, 0, 'M', 'M', 0, 42};
  while (payload.size() < size) payload.push_back(static_cast<std::uint8_t>(payload.size() * 13));
  payload.resize(size);
  return payload;
}

TEST(JpegEncoderLayout, SegmentsComeInTheOrderAndFormTheStreamPromises) {
  const Bytes payload = exif_payload(736);
  const std::string xmp = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"/>";
  EncodeSettings exif;
  exif.app1 = payload;
  EncodeSettings exif_and_xmp = exif;
  exif_and_xmp.xmp = xmp;
  EncodeSettings xmp_alone;
  xmp_alone.xmp = xmp;
  EncodeSettings restart;
  restart.restart_interval = 3;
  struct Case {
    const char* name;
    EncodeSettings settings;
    std::vector<int> markers;
  };
  // Three rules can be read from these sequences. An Exif payload takes the place of the JFIF APP0
  // segment, while XMP alone keeps it. XMP comes after whichever of the two is there. A restart
  // interval adds DRI directly before SOS, and without one no DRI is written.
  const std::vector<Case> cases = {
      {"nothing set", {}, {kSoi, kApp0, kDqt, kDqt, kSof0, kDht, kDht, kDht, kDht, kSos, kEoi}},
      {"Exif payload", exif, {kSoi, kApp1, kDqt, kDqt, kSof0, kDht, kDht, kDht, kDht, kSos, kEoi}},
      {"Exif and XMP",
       exif_and_xmp,
       {kSoi, kApp1, kApp1, kDqt, kDqt, kSof0, kDht, kDht, kDht, kDht, kSos, kEoi}},
      {"XMP alone",
       xmp_alone,
       {kSoi, kApp0, kApp1, kDqt, kDqt, kSof0, kDht, kDht, kDht, kDht, kSos, kEoi}},
      {"restart interval",
       restart,
       {kSoi, kApp0, kDqt, kDqt, kSof0, kDht, kDht, kDht, kDht, kDri, kSos, kEoi}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes jpeg = encode_pattern(c.settings);
    const std::vector<jpeg_test::Segment> segments = jpeg_test::walk_markers(jpeg);
    // The checks inside the loop run only for segments that are present, so it is this comparison
    // that catches one that is missing or surplus.
    EXPECT_EQ(jpeg_test::marker_sequence(segments), c.markers);
    for (const jpeg_test::Segment& s : segments) {
      if (s.marker == kApp0) {
        // JFIF 1.01, no units, density 1 x 1, no thumbnail.
        EXPECT_EQ(s.length, 16);
        EXPECT_EQ(s.data, (Bytes{'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0}));
      }
      // Both metadata kinds use APP1 and are told apart by their first byte: E for Exif, h for the
      // http of the XMP namespace.
      if (s.marker == kApp1 && s.data.size() >= 4 && s.data[0] == 'E') {
        // A segment's length counts its own two bytes, and the four letters of Exif follow, hence
        // the 6. With the 736-byte payload the field holds 742.
        EXPECT_EQ(s.length, static_cast<int>(c.settings.app1.size()) + 6);
        Bytes expected{'E', 'x', 'i', 'f'};
        stitch_test::append(expected, c.settings.app1);
        EXPECT_EQ(s.data, expected);
      }
      if (s.marker == kApp1 && s.data.size() >= 4 && s.data[0] == 'h') {
        EXPECT_EQ(std::string(s.data.begin(), s.data.end()), kXmpNamespace + c.settings.xmp);
      }
      if (s.marker == kSof0) {
        // 8 bits, height, width, Y 2 x 2 table 0, Cb and Cr 1 x 1 table 1.
        EXPECT_EQ(s.data, (Bytes{8, 0, kHeight, 0, kWidth, 3, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1}));
      }
      if (s.marker == kSos) {
        // Three components, each an id with its table selectors (0x00 for DC and AC table 0, 0x11
        // for table 1), then coefficients 0 to 63 with no successive approximation, as a baseline
        // scan requires.
        EXPECT_EQ(s.data, (Bytes{3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0}));
      }
      if (s.marker == kDri) {
        // The interval is a 16-bit number with the high byte first, so 3 is written as 0, 3.
        EXPECT_EQ(s.data, (Bytes{0, 3}));
      }
    }
  }
}

// The Huffman tables are libjpeg's standard ones (Annex K.3 to K.6), not
// optimised for the picture.
TEST(JpegEncoderLayout, HuffmanTablesAreTheAnnexKTables) {
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  info.in_color_space = JCS_YCbCr;
  info.input_components = 3;
  jpeg_set_defaults(&info);
  // The key has the form of the byte that opens a table in a DHT segment, with the class in the
  // upper half (1 for AC) and the id in the lower. Both maps can then be compared directly, and an
  // extra or missing table fails as well.
  std::map<int, Bytes> standard;  // class << 4 | id -> counts and values
  for (int id = 0; id < 2; ++id) {
    for (const JHUFF_TBL* table : {info.dc_huff_tbl_ptrs[id], info.ac_huff_tbl_ptrs[id]}) {
      // bits[0] is unused in libjpeg; entries 1 to 16 count the codes of each length. Their sum
      // says how many entries of huffval are valid, and only those are copied.
      Bytes counts(table->bits + 1, table->bits + 17);
      int total = 0;
      for (std::uint8_t count : counts) total += count;
      counts.insert(counts.end(), table->huffval, table->huffval + total);
      standard[(table == info.ac_huff_tbl_ptrs[id] ? 0x10 : 0) | id] = counts;
    }
  }
  jpeg_destroy_compress(&info);

  std::map<int, Bytes> written;
  for (const jpeg_test::Segment& s : jpeg_test::walk_markers(encode_pattern(with_quality(90)))) {
    // The whole rest of the segment is taken as one table, which fits the one-table-per-DHT layout
    // checked above. Segments holding several tables would have to be split here first.
    if (s.marker == kDht) written[s.data[0]] = Bytes(s.data.begin() + 1, s.data.end());
  }
  EXPECT_EQ(written, standard);
}

// ---- Round trips -----------------------------------------------------------

TEST(JpegEncoderRoundTrip, DecodersRecoverThePlanes) {
  struct Case {
    int width;
    int height;
    int quality;
    double min_luma;
    double min_chroma;
  };
  // The floors fall with the quality: 50 dB where the quantisation tables are all ones, 38 dB at
  // quality 90. The odd sizes 101x77 and 33x17 bring in padded edge blocks and rounded-up chroma
  // planes.
  const Case cases[] = {
      {160, 120, 100, 50, 50},
      {101, 77, 100, 50, 50},
      {160, 120, 90, 38, 38},
      {33, 17, 99, 45, 45},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " quality " +
                 std::to_string(c.quality));
    Yuv image = jpeg_test::yuv_pattern(c.width, c.height);
    const std::string path = jpeg_test::temporary_path("round.jpg");
    ASSERT_EQ(jpeg_test::codec_encode(image, path, with_quality(c.quality)), stitch::kJpegOk);
    const Yuv by_libjpeg = jpeg_test::libjpeg_raw_420(jpeg_test::read_file(path));
    const Yuv by_ffmpeg = jpeg_test::ffmpeg_420(path, c.width, c.height);
    // Both decodes are held against the original picture and not against each other, and neither
    // uses this library's own decoder, so an error shared by encoder and decoder cannot cancel
    // out.
    for (const Yuv* decoded : {&by_libjpeg, &by_ffmpeg}) {
      EXPECT_GE(jpeg_test::psnr(decoded->y, image.y), c.min_luma);
      EXPECT_GE(jpeg_test::psnr(decoded->u, image.u), c.min_chroma);
      EXPECT_GE(jpeg_test::psnr(decoded->v, image.v), c.min_chroma);
    }
    std::remove(path.c_str());
  }
}

// How the caller cuts the rows into calls makes no difference to the stream.
TEST(JpegEncoderRoundTrip, StripsOfAnyHeightWriteTheSameStream) {
  // 53 rows are three full 16-row MCU rows and 5 more. Strips of 1 or 7 rows leave the encoder
  // with part of an MCU row between calls, sometimes ending on an odd luma row; 17 overshoots by
  // one. The comparison is of bytes, so even a different marker or padding would show.
  const Bytes whole = encode_pattern({}, 75, 53);
  for (int strip : {1, 2, 7, 16, 17}) {
    EncodeSettings settings;
    settings.strip_rows = strip;
    EXPECT_EQ(encode_pattern(settings, 75, 53), whole) << "strips of " << strip;
  }
}

// ---- Refusals --------------------------------------------------------------

TEST(JpegEncoderArguments, InvalidArgumentsAreRefusedWith8001) {
  const std::string path = jpeg_test::temporary_path("unused.jpg");
  jpeg_test::File file(path, "wb");
  stitch::JpegEncoder* none = nullptr;
  const stitch::JpegSink good{file.handle, 32, 16, stitch::kJpegLayoutYuv420, nullptr, nullptr};
  // Each entry departs from the good sink in one field, so the refusal can have only that cause:
  // no file, zero width, negative height, a width one above 65500, an unknown layout, and a free
  // callback without an allocate callback.
  const stitch::JpegSink bad_sinks[] = {
      {nullptr, 32, 16, stitch::kJpegLayoutYuv420, nullptr, nullptr},
      {file.handle, 0, 16, stitch::kJpegLayoutYuv420, nullptr, nullptr},
      {file.handle, 32, -1, stitch::kJpegLayoutYuv420, nullptr, nullptr},
      {file.handle, 65501, 16, stitch::kJpegLayoutYuv420, nullptr, nullptr},
      {file.handle, 32, 16, 2, nullptr, nullptr},
      {file.handle, 32, 16, stitch::kJpegLayoutYuv420, nullptr, [](void*) {}},
  };
  EXPECT_EQ(stitch::jpeg_encoder_create(nullptr, &good), stitch::kJpegErrInvalidArgument);
  EXPECT_EQ(stitch::jpeg_encoder_create(&none, nullptr), stitch::kJpegErrInvalidArgument);
  for (const stitch::JpegSink& sink : bad_sinks) {
    EXPECT_EQ(stitch::jpeg_encoder_create(&none, &sink), stitch::kJpegErrInvalidArgument);
    // A refused creation must not leave anything in the caller's pointer.
    EXPECT_EQ(none, nullptr);
  }

  jpeg_test::EncoderHandle handle;
  ASSERT_EQ(stitch::jpeg_encoder_create(&handle.encoder, &good), stitch::kJpegOk);
  stitch::JpegEncoder* encoder = handle.encoder;
  const std::int32_t one = 1;
  const std::int32_t two = 2;
  const std::int32_t negative = -1;
  // The restart interval is stored in 16 bits, so 65536 is the first value that does not fit.
  const std::int32_t too_long = 65536;
  // Both buffers are one byte over their published limit, which tests the edge itself.
  const Bytes big(stitch::kJpegMaxApp1Payload + 1, 0);
  const Bytes big_xmp(stitch::kJpegMaxXmpPacket + 1, ' ');
  EXPECT_EQ(stitch::jpeg_encoder_set(nullptr, stitch::kJpegPropQuality, &one, 4),
            stitch::kJpegErrInvalidArgument);
  EXPECT_EQ(stitch::jpeg_encoder_set(encoder, stitch::kJpegPropQuality, nullptr, 4),
            stitch::kJpegErrInvalidArgument);
  EXPECT_EQ(stitch::jpeg_encoder_set(encoder, stitch::kJpegPropQuality, &one, 8),
            stitch::kJpegErrInvalidArgument);
  EXPECT_EQ(stitch::jpeg_encoder_set(encoder, 0x2003, &one, 4), stitch::kJpegErrInvalidArgument);
  EXPECT_EQ(stitch::jpeg_encoder_set(encoder, stitch::kJpegPropDctVariant, &two, 4),
            stitch::kJpegErrInvalidArgument);
  EXPECT_EQ(stitch::jpeg_encoder_set(encoder, stitch::kJpegPropRestartInterval, &negative, 4),
            stitch::kJpegErrInvalidArgument);
  EXPECT_EQ(stitch::jpeg_encoder_set(encoder, stitch::kJpegPropRestartInterval, &too_long, 4),
            stitch::kJpegErrInvalidArgument);
  EXPECT_EQ(stitch::jpeg_encoder_set(encoder, stitch::kJpegPropApp1Payload, nullptr, 10),
            stitch::kJpegErrInvalidArgument);
  EXPECT_EQ(stitch::jpeg_encoder_set(encoder, stitch::kJpegPropApp1Payload, big.data(),
                                     static_cast<int>(big.size())),
            stitch::kJpegErrInvalidArgument);
  EXPECT_EQ(stitch::jpeg_encoder_set(encoder, stitch::kJpegPropXmpPacket, big_xmp.data(),
                                     static_cast<int>(big_xmp.size())),
            stitch::kJpegErrInvalidArgument);
  std::int32_t value = 0;
  // The payload can be set but not read back, even though the buffer passed here is valid.
  EXPECT_EQ(stitch::jpeg_encoder_get(encoder, stitch::kJpegPropApp1Payload, &value, 4),
            stitch::kJpegErrInvalidArgument);
  EXPECT_EQ(stitch::jpeg_encoder_get(encoder, stitch::kJpegPropDctVariant, &value, 4),
            stitch::kJpegOk);
  // The variant still reads 1 after the attempt to set it to 2, so a refused set leaves the old
  // value in force.
  EXPECT_EQ(value, 1);

  Yuv image(32, 16);
  stitch::PlaneSet planes = image.planes();
  stitch::PlaneSet narrow = planes;
  // One sample less than the width of 32, the smallest violation there is.
  narrow.y_stride = 31;
  stitch::PlaneSet missing = planes;
  missing.u = nullptr;
  EXPECT_EQ(stitch::jpeg_encode_rows(nullptr, &planes, 0, 16), stitch::kJpegErrInvalidArgument);
  EXPECT_EQ(stitch::jpeg_encode_rows(encoder, nullptr, 0, 16), stitch::kJpegErrInvalidArgument);
  EXPECT_EQ(stitch::jpeg_encode_rows(encoder, &narrow, 0, 16), stitch::kJpegErrInvalidArgument);
  EXPECT_EQ(stitch::jpeg_encode_rows(encoder, &missing, 0, 16), stitch::kJpegErrInvalidArgument);
  // The picture is 16 rows high. A call that would run past the end is refused as a whole and not
  // cut down to the rows that fit.
  EXPECT_EQ(stitch::jpeg_encode_rows(encoder, &planes, 0, 17), stitch::kJpegErrInvalidArgument);
  EXPECT_EQ(stitch::jpeg_encode_rows(encoder, &planes, 0, -1), stitch::kJpegErrInvalidArgument);
  EXPECT_EQ(stitch::jpeg_encoder_finish(nullptr), stitch::kJpegErrInvalidArgument);
  EXPECT_EQ(stitch::jpeg_encoder_destroy(nullptr), stitch::kJpegOk);
  // Nothing above reached the file.
  std::fflush(file.handle);
  // The flush pushes out anything still buffered, so an empty file shows that neither creation nor
  // a refused call has begun the stream.
  EXPECT_TRUE(jpeg_test::read_file(path).empty());
  std::remove(path.c_str());
}

TEST(JpegEncoderArguments, CallsOutOfOrderAreRefusedWith8040) {
  const std::string path = jpeg_test::temporary_path("order.jpg");
  {
    jpeg_test::File file(path, "wb");
    const stitch::JpegSink sink{file.handle, 32, 40, stitch::kJpegLayoutYuv420, nullptr, nullptr};
    jpeg_test::EncoderHandle handle;
    ASSERT_EQ(stitch::jpeg_encoder_create(&handle.encoder, &sink), stitch::kJpegOk);
    stitch::JpegEncoder* encoder = handle.encoder;
    Yuv image = jpeg_test::yuv_pattern(32, 40);
    stitch::PlaneSet planes = image.planes();
    EXPECT_EQ(stitch::jpeg_encoder_finish(encoder), stitch::kJpegErrState);  // no rows yet
    // The third argument is the number of the strip's first row and has to equal the rows already
    // taken. Starting at 4 would leave a gap, just as starting at 0 again after 20 rows, further
    // down, would repeat some.
    EXPECT_EQ(stitch::jpeg_encode_rows(encoder, &planes, 4, 4), stitch::kJpegErrState);
    ASSERT_EQ(stitch::jpeg_encode_rows(encoder, &planes, 0, 20), stitch::kJpegOk);
    const std::int32_t quality = 50;
    // Settings are closed once rows have been encoded, and this holds for the XMP packet as much
    // as for the quality.
    EXPECT_EQ(stitch::jpeg_encoder_set(encoder, stitch::kJpegPropQuality, &quality, 4),
              stitch::kJpegErrState);
    EXPECT_EQ(stitch::jpeg_encoder_set(encoder, stitch::kJpegPropXmpPacket, "x", 1),
              stitch::kJpegErrState);
    EXPECT_EQ(stitch::jpeg_encode_rows(encoder, &planes, 0, 4), stitch::kJpegErrState);
    EXPECT_EQ(stitch::jpeg_encoder_finish(encoder), stitch::kJpegErrState);  // 20 rows short
    // The second strip begins 20 luma rows down, which is 10 chroma rows. The finish refused just
    // before has not ended the encoder, so the picture can still be completed.
    planes.y += 20 * planes.y_stride;
    planes.u += 10 * planes.u_stride;
    planes.v += 10 * planes.v_stride;
    ASSERT_EQ(stitch::jpeg_encode_rows(encoder, &planes, 20, 20), stitch::kJpegOk);
    EXPECT_EQ(stitch::jpeg_encoder_finish(encoder), stitch::kJpegOk);
    EXPECT_EQ(stitch::jpeg_encoder_finish(encoder), stitch::kJpegErrState);
  }
  // The refused calls left a complete, decodable stream.
  const jpeg_test::CodecDecode decoded = jpeg_test::codec_decode(path);
  EXPECT_EQ(decoded.create_result, stitch::kJpegOk);
  EXPECT_EQ(decoded.image.height, 40);
  std::remove(path.c_str());
}

// A full disk: libjpeg's write error comes back as a code, not an exit.
TEST(JpegEncoderArguments, AFailedWriteIsReportedWith8010) {
  // On Linux, /dev/full can be opened for writing, but the writes to it fail for lack of space.
  jpeg_test::File file("/dev/full", "wb");
  Yuv image = jpeg_test::yuv_pattern(256, 256);
  const stitch::JpegSink sink{file.handle, 256, 256, stitch::kJpegLayoutYuv420, nullptr, nullptr};
  jpeg_test::EncoderHandle handle;
  ASSERT_EQ(stitch::jpeg_encoder_create(&handle.encoder, &sink), stitch::kJpegOk);
  const stitch::PlaneSet planes = image.planes();
  int result = stitch::jpeg_encode_rows(handle.encoder, &planes, 0, 256);
  // Output is buffered, so the failure may show up only when the stream is finished. Either call
  // may report it, and finish is tried only if the rows went through.
  if (result == stitch::kJpegOk) result = stitch::jpeg_encoder_finish(handle.encoder);
  EXPECT_EQ(result, stitch::kJpegErrEncode);
  // The encoder stays failed.
  EXPECT_EQ(stitch::jpeg_encoder_finish(handle.encoder), stitch::kJpegErrEncode);
}

}  // namespace
