// rewrite_exif_payload on small hand-built TIFF structures in both byte
// orders: what is carried, what is left out, what describes the panorama,
// and garbage that must give a well-formed result or none.
#include "stitch/exif_rewrite.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "stitch/calibration.h"
#include "stitch/jpeg_codec.h"
#include "tiff_test_support.h"

namespace {

using tiff_test::ascii;
using tiff_test::byte_values;
using tiff_test::Bytes;
using tiff_test::Entry;
using tiff_test::longs;
using tiff_test::rationals;
using tiff_test::shorts;
using tiff_test::Tiff;
using tiff_test::undefined;

constexpr int kPanoramaWidth = 2880;
constexpr int kPanoramaHeight = 1440;

Bytes rewrite(const Bytes& payload, int width = kPanoramaWidth, int height = kPanoramaHeight) {
  return stitch::rewrite_exif_payload(payload.data(), static_cast<int>(payload.size()), width,
                                      height);
}

Bytes marker_bytes() {
  return Bytes(stitch::kCalibrationMarker,
               stitch::kCalibrationMarker + stitch::kCalibrationMarkerSize);
}

bool holds_marker(const Bytes& bytes) {
  int remaining = 0;
  return stitch::find_calibration_marker(bytes.data(), static_cast<int>(bytes.size()), remaining);
}

// A maker note as the camera writes it: the marker and then the block.
Bytes maker_note() {
  Bytes note = marker_bytes();
  for (int i = 0; i < 300; ++i) note.push_back(static_cast<std::uint8_t>('A' + i % 26));
  return note;
}

// A camera photo's Exif after a user's tools: every directory, a maker
// note, a thumbnail, the camera's size and a sideways Orientation.
Tiff camera_exif() {
  Tiff tiff;
  tiff.ifd0 = {ascii(0x010F, "Nivaro"),     ascii(0x0110, "Nivaro SIM-2 dual-lens"),
               shorts(0x0112, {6}),         rationals(0x011A, {72, 1}),
               rationals(0x011B, {72, 1}),  shorts(0x0128, {2}),
               ascii(0x013B, "Test Artist")};
  tiff.exif = std::vector<Entry>{
      undefined(0x9000, {'0', '2', '3', '2'}), ascii(0x9003, "2026:05:06 07:08:09"),
      undefined(0x927C, maker_note()), shorts(0xA002, {3840}), longs(0xA003, {1920})};
  tiff.gps = std::vector<Entry>{byte_values(0x0000, {2, 3, 0, 0}), ascii(0x0001, "N"),
                                rationals(0x0002, {48, 1, 51, 1, 747, 25}), ascii(0x0003, "E"),
                                rationals(0x0004, {2, 1, 17, 1, 201, 5})};
  tiff.interop = std::vector<Entry>{ascii(0x0001, "R98"), undefined(0x0002, {'0', '1', '0', '0'})};
  tiff.ifd1 = {shorts(0x0103, {6})};
  tiff.thumbnail = Bytes{0xFF, 0xD8, 0xFF, 0xD9};
  return tiff;
}

// What the panorama's Exif should say about the camera's.
Tiff panorama_exif() {
  Tiff tiff = camera_exif();
  tiff.ifd0[2] = shorts(0x0112, {1});
  tiff.exif = std::vector<Entry>{(*tiff.exif)[0], (*tiff.exif)[1], shorts(0xA002, {kPanoramaWidth}),
                                 longs(0xA003, {kPanoramaHeight})};
  tiff.ifd1.clear();
  tiff.thumbnail.clear();
  return tiff;
}

class ExifRewriteByteOrder : public testing::TestWithParam<bool> {};

TEST_P(ExifRewriteByteOrder, CarriesEveryDirectoryForThePanoramaWithoutMakerNoteOrThumbnail) {
  const bool big_endian = GetParam();
  const Bytes source = tiff_test::build(camera_exif(), big_endian).payload;
  const std::optional<Tiff> read_back = tiff_test::read(source);
  ASSERT_TRUE(read_back.has_value()) << "the source is well formed";
  ASSERT_EQ(read_back->ifd1.size(), 3u) << "with its thumbnail directory";

  const Bytes rewritten = rewrite(source);
  ASSERT_FALSE(rewritten.empty());
  EXPECT_EQ(rewritten[2], big_endian ? 'M' : 'I') << "the source's byte order";
  EXPECT_EQ(tiff_test::read(rewritten), panorama_exif());
  EXPECT_FALSE(holds_marker(rewritten));
  // Well formed and complete: read again, nothing more is left out.
  EXPECT_EQ(rewrite(rewritten), rewritten);
}

// PixelXDimension / PixelYDimension keep the source's type where the size
// fits it, and are added to an Exif IFD without them; Orientation is only
// set, never added.
TEST_P(ExifRewriteByteOrder, PixelDimensionsTakeThePanoramasSizeInATypeThatHoldsIt) {
  const bool big_endian = GetParam();
  struct Case {
    const char* name;
    std::vector<Entry> source_exif;
    int width;
    int height;
    std::vector<Entry> expected_exif;
  };
  const Case cases[] = {
      {"short stays short",
       {shorts(0xA002, {1440}), shorts(0xA003, {1080})},
       1440,
       720,
       {shorts(0xA002, {1440}), shorts(0xA003, {720})}},
      {"long stays long",
       {longs(0xA002, {1440}), longs(0xA003, {1080})},
       5376,
       2688,
       {longs(0xA002, {5376}), longs(0xA003, {2688})}},
      {"short too small becomes long",
       {shorts(0xA002, {1440}), shorts(0xA003, {1080})},
       70000,
       35000,
       {longs(0xA002, {70000}), shorts(0xA003, {35000})}},
      {"absent is added",
       {ascii(0x9003, "2026:05:06 07:08:09")},
       1920,
       960,
       {ascii(0x9003, "2026:05:06 07:08:09"), longs(0xA002, {1920}), longs(0xA003, {960})}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Tiff source;
    source.ifd0 = {ascii(0x010F, "Nivaro")};
    source.exif = c.source_exif;
    Tiff expected = source;
    expected.exif = c.expected_exif;
    EXPECT_EQ(
        tiff_test::read(rewrite(tiff_test::build(source, big_endian).payload, c.width, c.height)),
        expected);
  }
}

INSTANTIATE_TEST_SUITE_P(Orders, ExifRewriteByteOrder, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& order) {
                           return std::string(order.param ? "BigEndian" : "LittleEndian");
                         });

// Sources whose structure is broken: each gives no Exif, or exactly what
// parsed cleanly, and never a broken one.
TEST(ExifRewrite, GarbageGivesWhatParsedCleanlyOrNothing) {
  struct Case {
    const char* name;
    Bytes payload;
    std::optional<Tiff> expected;  // nullopt: no Exif at all
  };
  Tiff small;
  small.ifd0 = {ascii(0x010F, "Nivaro"), ascii(0x0110, "Nivaro SIM-1 single-lens")};
  small.exif = std::vector<Entry>{ascii(0x9003, "2026:05:06 07:08:09"), longs(0xA002, {4}),
                                  longs(0xA003, {2})};
  small.gps = std::vector<Entry>{ascii(0x0001, "N"), rationals(0x0002, {48, 1, 51, 1, 30, 1})};
  const tiff_test::Built built = tiff_test::build(small, false);
  const Bytes& good = built.payload;
  Tiff small_rewritten = small;
  (*small_rewritten.exif)[1] = longs(0xA002, {kPanoramaWidth});
  (*small_rewritten.exif)[2] = longs(0xA003, {kPanoramaHeight});
  Tiff without_gps = small_rewritten;
  without_gps.gps.reset();
  Tiff without_exif = small_rewritten;
  without_exif.exif.reset();
  Tiff without_model = small_rewritten;
  without_model.ifd0.erase(without_model.ifd0.begin() + 1);

  // Entry positions: IFD0 is Make, Model, ExifIFD, GPS; the Exif IFD is
  // DateTimeOriginal, PixelX, PixelY.
  const auto patched32 = [&](std::size_t at, std::uint32_t value) {
    Bytes bytes = good;
    tiff_test::patch_u32(bytes, at, value, false);
    return bytes;
  };
  const auto patched16 = [&](std::size_t at, std::uint32_t value) {
    Bytes bytes = good;
    tiff_test::patch_u16(bytes, at, value, false);
    return bytes;
  };
  const std::size_t model = tiff_test::entry_at(built.ifd0, 1);
  const std::size_t exif_pointer = tiff_test::entry_at(built.ifd0, 2);
  const std::size_t gps_pointer = tiff_test::entry_at(built.ifd0, 3);
  const std::uint32_t end = static_cast<std::uint32_t>(good.size() - 2);
  Bytes truncated_in_gps(good.begin(), good.begin() + 2 + built.gps + 8);
  // 0x20000001 rationals: 8 bytes when the length wraps at 32 bits.
  Bytes wrapping_length = patched16(model + 2, tiff_test::kRational);
  tiff_test::patch_u32(wrapping_length, model + 4, 0x20000001, false);

  const std::vector<Case> cases = {
      {"empty", {}, std::nullopt},
      {"identifier only", {0, 0}, std::nullopt},
      {"no identifier tail", Bytes(good.begin() + 2, good.end()), std::nullopt},
      {"byte order unknown", patched16(2, 0x4949 ^ 0x0101), std::nullopt},
      {"magic not 42", patched16(4, 43), std::nullopt},
      {"IFD0 past the end", patched32(6, end), std::nullopt},
      {"IFD0 count past the end", patched16(2 + built.ifd0, 0xFFFF), std::nullopt},
      {"truncated inside the GPS IFD", truncated_in_gps, without_gps},
      {"Exif IFD past the end", patched32(exif_pointer + 8, 0xFFFFFFF0), without_exif},
      {"Exif IFD is IFD0 (a cycle)", patched32(exif_pointer + 8, built.ifd0), without_exif},
      {"GPS IFD shares the Exif IFD", patched32(gps_pointer + 8, built.exif), without_gps},
      {"Exif pointer of a wrong type", patched16(exif_pointer + 2, 2), without_exif},
      {"Exif pointer with two items", patched32(exif_pointer + 4, 2), without_exif},
      {"value offset past the end", patched32(model + 8, end - 4), without_model},
      {"absurd count", patched32(model + 4, 0xFFFFFFFF), without_model},
      {"count times size wraps at 32 bits", wrapping_length, without_model},
      {"unknown type", patched16(model + 2, 99), without_model},
      {"IFD0 at offset 0", patched32(6, 0), std::nullopt},
      {"GPS IFD is IFD0", patched32(gps_pointer + 8, built.ifd0), without_gps},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes rewritten = rewrite(c.payload);
    if (!c.expected) {
      EXPECT_TRUE(rewritten.empty());
      continue;
    }
    EXPECT_EQ(tiff_test::read(rewritten), c.expected);
  }

  // A value overlapping another directory's table is read as it stands and
  // laid out apart from it.
  const Bytes model_in_exif_table = patched32(model + 8, built.exif);
  const std::optional<Tiff> overlapping = tiff_test::read(rewrite(model_in_exif_table));
  ASSERT_TRUE(overlapping.has_value());
  EXPECT_EQ(overlapping->ifd0[1].bytes,
            Bytes(good.begin() + 2 + built.exif, good.begin() + 2 + built.exif + 25));
  EXPECT_EQ(overlapping->exif, small_rewritten.exif);
}

// The calibration marker in any value leaves that value behind; spelt across
// two neighbouring values of the output, it leaves the whole Exif behind.
TEST(ExifRewrite, NoCalibrationMarkerSurvives) {
  const Bytes marker = marker_bytes();
  Tiff in_artist;
  in_artist.ifd0 = {ascii(0x010F, "Nivaro"),
                    ascii(0x013B, "by " + std::string(marker.begin(), marker.end()))};
  Tiff without_artist = in_artist;
  without_artist.ifd0.pop_back();
  EXPECT_EQ(tiff_test::read(rewrite(tiff_test::build(in_artist, true).payload)), without_artist);

  Tiff in_gps = in_artist;
  in_gps.ifd0.pop_back();
  in_gps.gps = std::vector<Entry>{ascii(0x0001, "N"), undefined(0x001B, marker)};
  Tiff gps_without = in_gps;
  gps_without.gps = std::vector<Entry>{ascii(0x0001, "N")};
  EXPECT_EQ(tiff_test::read(rewrite(tiff_test::build(in_gps, false).payload)), gps_without);

  Tiff only_marker = in_artist;
  only_marker.ifd0 = {undefined(0x013B, marker)};
  EXPECT_TRUE(rewrite(tiff_test::build(only_marker, false).payload).empty());

  // "ZELKOVAM" + "EDIALABS": two 8-byte values, laid out side by side.
  Tiff split;
  split.ifd0 = {undefined(0x010E, Bytes(marker.begin(), marker.begin() + 8)),
                undefined(0x010F, Bytes(marker.begin() + 8, marker.end()))};
  const Bytes source = tiff_test::build(split, false).payload;
  ASSERT_FALSE(holds_marker(Bytes(source.begin(), source.begin() + 40)));
  EXPECT_TRUE(rewrite(source).empty());
}

// A structure that would not fit one APP1 segment (a caller may hand in
// more than a segment holds) loses its largest entries until it fits.
TEST(ExifRewrite, WhatDoesNotFitTheSegmentLosesItsLargestEntriesFirst) {
  Tiff tiff;
  tiff.ifd0 = {ascii(0x010F, "Nivaro"), undefined(0x8298, Bytes(30000, 'a')),
               undefined(0x9C9C, Bytes(30000, 'b'))};
  tiff.exif = std::vector<Entry>{undefined(0x9286, Bytes(30000, 'c')), longs(0xA002, {4}),
                                 longs(0xA003, {2})};
  const Bytes source = tiff_test::build(tiff, false).payload;
  ASSERT_GT(source.size(), static_cast<std::size_t>(stitch::kJpegMaxApp1Payload));
  const Bytes rewritten = rewrite(source);
  ASSERT_FALSE(rewritten.empty());
  EXPECT_LE(rewritten.size(), static_cast<std::size_t>(stitch::kJpegMaxApp1Payload));
  // Two of the three 30000-byte values fit; the first met of the equals goes.
  Tiff expected = tiff;
  expected.ifd0.erase(expected.ifd0.begin() + 1);
  (*expected.exif)[1] = longs(0xA002, {kPanoramaWidth});
  (*expected.exif)[2] = longs(0xA003, {kPanoramaHeight});
  EXPECT_EQ(tiff_test::read(rewritten), expected);
}

// Values sharing their bytes are read only up to the structure's length in
// all: a few hundred entries that each claim the whole payload cost no more
// than the payload itself.
TEST(ExifRewrite, SharedValuesAreReadNoFurtherThanThePayloadsLength) {
  Tiff tiff;
  tiff.ifd0 = {ascii(0x010F, "Nivaro")};
  for (std::uint16_t tag = 0xC000; tag < 0xC000 + 300; ++tag)
    tiff.ifd0.push_back(undefined(tag, {1, 2, 3, 4, 5, 6}));
  tiff_test::Built built = tiff_test::build(tiff, false);
  built.payload.resize(built.payload.size() + 20000, 'x');
  const std::uint32_t whole = static_cast<std::uint32_t>(built.payload.size() - 2 - 20000);
  for (int index = 1; index <= 300; ++index) {
    const std::size_t at = tiff_test::entry_at(built.ifd0, index);
    tiff_test::patch_u32(built.payload, at + 4, 20000, false);
    tiff_test::patch_u32(built.payload, at + 8, whole, false);
  }
  const std::optional<Tiff> read = tiff_test::read(rewrite(built.payload));
  ASSERT_TRUE(read.has_value());
  // The payload holds 20000 bytes of values besides the tables: one such
  // value is read, the others are not.
  ASSERT_EQ(read->ifd0.size(), 2u);
  EXPECT_EQ(read->ifd0[1], undefined(0xC000, Bytes(20000, 'x')));
}

}  // namespace
