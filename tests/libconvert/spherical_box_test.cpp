// Inserting the version-1 spherical box into a muxer's moov: it becomes the
// video trak's last child, and only the sizes of moov and that trak change.
// (The real output is checked against ffprobe in the conversion tests.)
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "libconvert/spherical_box.h"
#include "stitch/spherical.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Writes big-endian, the byte order of MP4 box headers. The cast keeps only the low 32 bits, so
// sizes passed here must stay below 2^32.
void put32(Bytes& bytes, std::uint64_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<std::uint8_t>(value >> shift));
}

// The size field counts the header as well as the payload. The large form puts 1 there and the
// real size in 64 bits after the type, its high half written as zero, which makes the header 16
// bytes instead of 8. The type must supply at least four characters.
Bytes box(const char* type, const Bytes& payload, bool large = false) {
  Bytes out;
  if (large) {
    put32(out, 1);
    out.insert(out.end(), type, type + 4);
    put32(out, 0);
    put32(out, 16 + payload.size());
  } else {
    put32(out, 8 + payload.size());
    out.insert(out.end(), type, type + 4);
  }
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// The handler type sits at offset 8 of the hdlr payload, after version, flags and one unused
// field. Only the outer trak header follows the large flag; the boxes inside keep 32-bit sizes.
Bytes trak(const char* handler, bool large = false) {
  Bytes hdlr_payload(4 + 4, 0);
  hdlr_payload.insert(hdlr_payload.end(), handler, handler + 4);
  // Twelve reserved bytes and the zero that ends an empty handler name.
  hdlr_payload.resize(hdlr_payload.size() + 13, 0);
  return box("trak", concat({box("tkhd", Bytes(84, 7)),
                            box("mdia", concat({box("mdhd", Bytes(24, 1)), box("hdlr", hdlr_payload)}))}),
             large);
}

// Each byte is widened before its shift so that a high first byte cannot overflow an int. The
// caller must leave four readable bytes at the offset, as indexing is unchecked.
std::uint64_t read32(const Bytes& bytes, std::size_t at) {
  return (std::uint64_t{bytes[at]} << 24) | (std::uint64_t{bytes[at + 1]} << 16) |
         (std::uint64_t{bytes[at + 2]} << 8) | bytes[at + 3];
}

TEST(SphericalBox, BecomesTheLastChildOfTheVideoTrak) {
  const Bytes sound = trak("soun");
  const Bytes video = trak("vide");
  const Bytes mvhd = box("mvhd", Bytes(100, 3));
  const Bytes udta = box("udta", Bytes(20, 5));
  // The sound trak comes first, so taking the first trak would fail here, and udta comes last, so
  // appending to moov would fail too.
  Bytes moov = box("moov", concat({mvhd, sound, video, udta}));
  const Bytes before = moov;
  const std::string xml = convert::spherical_video_xml();
  ASSERT_TRUE(convert::insert_spherical_box(moov, xml));

  // An 8-byte header, the 16-byte identifier of a uuid box, then the document.
  const std::size_t uuid_size = 8 + 16 + xml.size();
  ASSERT_EQ(moov.size(), before.size() + uuid_size);
  EXPECT_EQ(read32(moov, 0), moov.size());
  // With these payloads, mvhd takes 108 bytes and a trak 173, so the video trak starts at 8 + 108
  // + 173 = 289 and the new box at 462.
  const std::size_t video_at = 8 + mvhd.size() + sound.size();
  EXPECT_EQ(read32(moov, video_at), video.size() + uuid_size);
  // Everything but the two sizes is as it was, with the box at the trak's end.
  const std::size_t uuid_at = video_at + video.size();
  EXPECT_TRUE(std::equal(before.begin() + 4, before.begin() + static_cast<std::ptrdiff_t>(video_at),
                         moov.begin() + 4));
  EXPECT_TRUE(std::equal(before.begin() + static_cast<std::ptrdiff_t>(video_at + 4),
                         before.begin() + static_cast<std::ptrdiff_t>(uuid_at),
                         moov.begin() + static_cast<std::ptrdiff_t>(video_at + 4)));
  EXPECT_EQ(read32(moov, uuid_at), uuid_size);
  EXPECT_EQ(std::string(moov.begin() + static_cast<std::ptrdiff_t>(uuid_at + 4),
                        moov.begin() + static_cast<std::ptrdiff_t>(uuid_at + 8)),
            "uuid");
  const Bytes identifier = {0xff, 0xcc, 0x82, 0x63, 0xf8, 0x55, 0x4a, 0x93,
                            0x88, 0x14, 0x58, 0x7a, 0x02, 0x52, 0x1f, 0xdd};
  EXPECT_TRUE(std::equal(identifier.begin(), identifier.end(),
                         moov.begin() + static_cast<std::ptrdiff_t>(uuid_at + 8)));
  // What followed the trak, here udta, has moved back by exactly the new box's size.
  EXPECT_TRUE(std::equal(before.begin() + static_cast<std::ptrdiff_t>(uuid_at), before.end(),
                         moov.begin() + static_cast<std::ptrdiff_t>(uuid_at + uuid_size)));
  // The engine's own check reads the document as a panorama.
  EXPECT_EQ(stitch::check_spherical_xml(xml.c_str()), 1);
}

TEST(SphericalBox, GrowsSixtyFourBitSizes) {
  Bytes moov = box("moov", concat({trak("vide", true)}), true);
  const std::size_t size = moov.size();
  const std::string xml = convert::spherical_video_xml();
  ASSERT_TRUE(convert::insert_spherical_box(moov, xml));
  // The new box adds 8 + 16 bytes around the document, so its own header stays in the 32-bit form
  // even inside large boxes.
  const std::size_t grown = size + 24 + xml.size();
  // The 64-bit size fills bytes 8 to 15 of the header, so its low half is at 12.
  EXPECT_EQ(read32(moov, 12), grown);
  // The trak starts after moov's 16-byte header and is its only child, so it accounts for all the
  // rest.
  EXPECT_EQ(read32(moov, 16 + 12), grown - 16);
}

TEST(SphericalBox, RefusesWhatItCannotPlace) {
  const std::string xml = convert::spherical_video_xml();
  Bytes truncated = box("moov", trak("vide"));
  // moov's size field now claims one byte more than the buffer has.
  truncated.pop_back();
  Bytes lying = box("moov", trak("vide"));
  // The trak's size goes from 173 to 255, while moov has only 173 bytes of children.
  lying[8 + 3] = 0xFF;  // the trak claims more than moov holds
  const Bytes cases[] = {
      box("moov", trak("soun")),       // no video track
      box("free", trak("vide")),       // not moov
      truncated,
      lying,
      Bytes{0, 0, 0, 4, 'm', 'o'},     // shorter than a header
  };
  for (const Bytes& moov : cases) {
    // The insertion edits its argument in place, so the untouched case stays available for the
    // comparison.
    Bytes copy = moov;
    EXPECT_FALSE(convert::insert_spherical_box(copy, xml));
    EXPECT_EQ(copy, moov) << "unchanged when refused";
  }
}

}  // namespace
