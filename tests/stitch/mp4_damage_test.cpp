// The damage check on MP4 box layouts made here, box by box: whole files
// (with the index first or last, zero padding, a 64-bit mdat) pass, files
// cut or with a broken index are named, and what is no MP4 is left to the
// other checks.
#include "stitch/mp4_damage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// Box sizes are stored big-endian: the shifts 24, 16, 8 and 0 put the highest byte first, so 0x200
// becomes 00 00 02 00. Bits above the low 32 are dropped.
std::string be32(std::uint64_t value) {
  std::string bytes(4, '\0');
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>((value >> (24 - 8 * i)) & 0xff);
  return bytes;
}

// The size field counts its own 8 header bytes, so a 12-byte body gives 20. The type has to be
// exactly four characters, or the size no longer matches.
std::string box(const std::string& type, const std::string& body = std::string()) {
  return be32(8 + body.size()) + type + body;
}

// A 32-bit size of 1 says that the real size follows the type as 64 bits. Its high half is zero
// here, and the header grows to 16 bytes: a 100-byte body is stored as 116.
std::string large_mdat(const std::string& body) {
  return be32(1) + "mdat" + be32(0) + be32(16 + body.size()) + body;
}

std::string stbl_without(const std::string& missing) {
  std::string body;
  for (const char* type : {"stsd", "stts", "stsc", "stsz", "stco"})
    if (missing != type) body += box(type, std::string(8, '\0'));
  return box("stbl", body);
}

// The order of the children matters: the oversized case below finds tkhd by counting over mvhd and
// the trak header.
std::string moov_with(const std::string& stbl) {
  const std::string minf = box("minf", box("vmhd", std::string(12, '\0')) + stbl);
  const std::string mdia = box("mdia", box("mdhd", std::string(24, '\0')) +
                                           box("hdlr", std::string(25, '\0')) + minf);
  return box("moov", box("mvhd", std::string(100, '\0')) +
                         box("trak", box("tkhd", std::string(84, '\0')) + mdia) +
                         box("udta", std::string(12, 'u')));
}

std::string damage_of(const std::string& bytes) {
  return stitch::find_mp4_damage_in_memory(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                           bytes.size());
}

TEST(Mp4Damage, NamesWhatIsCutOrMissing) {
  const std::string ftyp = box("ftyp", "isom" + be32(0x200) + "isommp41");
  const std::string mdat = box("mdat", std::string(1000, 'm'));
  const std::string moov = moov_with(stbl_without(""));
  const std::string moov_last = ftyp + mdat + moov;
  std::string moov_oversized = ftyp + mdat + moov;
  // Skips the moov header (8), all of mvhd (8 + 100) and the trak header (8) to reach the size of
  // tkhd. Overwriting 92 with 65535 in place keeps the file length and the outer sizes, so just
  // the nesting is broken.
  moov_oversized.replace(ftyp.size() + mdat.size() + 8 + 108 + 8, 4, be32(0xffff));  // tkhd
  // ftyp takes 24 bytes and mdat 1008, so the cut inside mdat is reported as byte 524 of 1032.
  // With four bytes of a header left, the end reported is that of the 8-byte header, not of the
  // 100 bytes it announces.
  const struct {
    const char* name;
    std::string bytes;
    std::string damage;
  } cases[] = {
      {"moov last", moov_last, ""},
      {"moov first", ftyp + moov + mdat, ""},
      {"zero padding after the last box", moov_last + std::string(16, '\0'), ""},
      {"64-bit mdat", ftyp + large_mdat(std::string(100, 'm')) + moov, ""},
      {"mdat to the end of the file", ftyp + moov + be32(0) + "mdat" + std::string(50, 'm'), ""},
      {"cut inside mdat", moov_last.substr(0, ftyp.size() + 500),
       "it ends at byte " + std::to_string(ftyp.size() + 500) + " of " +
           std::to_string(ftyp.size() + mdat.size())},
      {"cut inside moov", moov_last.substr(0, moov_last.size() - 1),
       "it ends at byte " + std::to_string(moov_last.size() - 1) + " of " +
           std::to_string(moov_last.size())},
      {"cut inside a box header", moov_last + be32(100),
       "it ends at byte " + std::to_string(moov_last.size() + 4) + " of " +
           std::to_string(moov_last.size() + 8)},
      {"no moov", ftyp + mdat, "it has no index (moov box)"},
      {"no chunk offsets", ftyp + mdat + moov_with(stbl_without("stco")),
       "its index (moov box) is damaged"},
      {"no sample sizes", ftyp + moov_with(stbl_without("stsz")) + mdat,
       "its index (moov box) is damaged"},
      {"a track box larger than its moov", moov_oversized, "its index (moov box) is damaged"},
      {"garbage after the boxes", moov_last + "\x01\x02\x03\x04\xfe\xfe\xfe\xfe",
       "its boxes are damaged at byte " + std::to_string(moov_last.size())},
      {"no MP4: a JPEG", std::string("\xff\xd8\xff\xe0\x00\x10JFIF\0", 11) + std::string(100, 'j'),
       ""},
      {"no MP4: empty", std::string(), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(damage_of(c.bytes), c.damage);
  }
}

TEST(Mp4Damage, AFileThatCannotBeReadIsLeftToOtherChecks) {
  // The answer is the same empty text as for a whole file, so it does not prove that the path
  // could be read.
  EXPECT_EQ(stitch::find_mp4_damage(nullptr), "");
  EXPECT_EQ(stitch::find_mp4_damage("/nonexistent/video.mp4"), "");
}

}  // namespace
