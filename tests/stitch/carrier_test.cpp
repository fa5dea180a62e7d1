// The carriers: the JPEG APP1 reader and the MP4 box walk, on well-formed,
// truncated and lying files.
#include "stitch/carrier.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "stitch/result_codes.h"
#include "test_bytes.h"

namespace {

using stitch_test::Bytes;
using stitch_test::concat;
using stitch_test::jpeg_segment;
using stitch_test::mp4_box;

// Short names for the three codes the tables below use, so that each row stays readable. The
// remaining codes, for a missing file and for an oversized payload, are spelled out in the tests
// that expect them.
constexpr int kOk = stitch::kReadOk;
constexpr int kShort = stitch::kReadErrShort;
constexpr int kFormat = stitch::kReadErrFormat;

// Copies the counted bytes out for comparison, without the terminator. A length of zero or less
// gives an empty vector, so the -1 of a refused read compares equal to the {} that failing rows
// carry.
Bytes payload_bytes(const stitch::ByteBuffer& payload) {
  if (payload.length <= 0) return {};
  return Bytes(payload.bytes.get(), payload.bytes.get() + payload.length);
}

std::string temporary_path(const std::string& name) {
  return (std::filesystem::path(testing::TempDir()) / name).string();
}

// ---- JPEG ------------------------------------------------------------------

const Bytes kSoi{0xFF, 0xD8};
const Bytes kJfif = jpeg_segment(0xFFE0, Bytes{'J', 'F', 'I', 'F', 0, 1, 2, 0, 0, 1, 0, 1, 0, 0});
const Bytes kDqt = jpeg_segment(0xFFDB, Bytes(65, 1));
// A start-of-scan segment, 20 filler bytes as scan data and the end-of-image marker: the tail that
// completes the uncut layouts.
const Bytes kRest =
    concat({jpeg_segment(0xFFDA, Bytes(10, 0)), Bytes(20, 0x33), Bytes{0xFF, 0xD9}});
const Bytes kExifData = stitch_test::text_bytes("\x4D\x4D any Exif payload bytes");

// A row holds the whole file as bytes, so the same table can feed the memory reader directly and
// the file reader through a temporary file.
struct JpegCase {
  const char* name;
  Bytes file;
  int result;
  Bytes payload;  // expected on success
};

std::vector<JpegCase> jpeg_cases() {
  const Bytes exif = stitch_test::exif_segment(kExifData);
  // The reader drops the marker, the length and the four letters of the Exif word, but keeps the
  // two zero bytes that follow them, so those belong to the expected payload.
  const Bytes expected = concat({Bytes{0, 0}, kExifData});
  Bytes lying_length = exif;  // claims 1000 bytes more than the file holds
  // Byte 2 is the high byte of the big-endian length that follows the two marker bytes, so adding
  // 4 raises the claimed length by 4 x 256 = 1024.
  lying_length[2] = static_cast<std::uint8_t>(lying_length[2] + 4);
  // APP1 counts when it is the first segment or directly follows a single APP0; any other segment
  // ahead of it gives kFormat. The length field counts its own 2 bytes, so 4 leaves 2, too few for
  // the Exif word, while 6 leaves exactly its 4 letters and succeeds with an empty payload. An
  // APP0 or APP1 that runs past the data gives kShort, not kFormat.
  return {
      {"APP1 first", concat({kSoi, exif, kDqt, kRest}), kOk, expected},
      {"APP1 after APP0", concat({kSoi, kJfif, exif, kRest}), kOk, expected},
      {"APP1 after DQT", concat({kSoi, kDqt, exif, kRest}), kFormat, {}},
      {"APP1 after APP0 and COM",
       concat({kSoi, kJfif, jpeg_segment(0xFFFE, Bytes(5, 'c')), exif, kRest}),
       kFormat,
       {}},
      {"APP1 after two APP0", concat({kSoi, kJfif, kJfif, exif, kRest}), kFormat, {}},
      {"APP1 after APP2",
       concat({kSoi, jpeg_segment(0xFFE2, Bytes(8, 0)), exif, kRest}),
       kFormat,
       {}},
      {"no APP1", concat({kSoi, kJfif, kDqt, kRest}), kFormat, {}},
      {"APP1 with XMP",
       concat({kSoi, jpeg_segment(0xFFE1, stitch_test::text_bytes("http://ns.adobe.com/xap/1.0/")),
               kRest}),
       kFormat,
       {}},
      {"APP1 length 4",
       concat({kSoi, Bytes{0xFF, 0xE1, 0x00, 0x04, 'E', 'x', 'i', 'f'}, kRest}),
       kFormat,
       {}},
      {"APP1 length 6",
       concat({kSoi, Bytes{0xFF, 0xE1, 0x00, 0x06, 'E', 'x', 'i', 'f'}, kRest}),
       kOk,
       {}},
      {"APP0 length 2", concat({kSoi, Bytes{0xFF, 0xE0, 0x00, 0x02}, exif}), kFormat, {}},
      {"APP0 length 0", concat({kSoi, Bytes{0xFF, 0xE0, 0x00, 0x00}, exif}), kFormat, {}},
      {"APP0 past the end", concat({kSoi, Bytes{0xFF, 0xE0, 0xFF, 0xFF}, exif}), kShort, {}},
      {"APP1 longer than the file", concat({kSoi, lying_length}), kShort, {}},
      {"cut inside the Exif word",
       concat({kSoi, Bytes(exif.begin(), exif.begin() + 6)}),
       kShort,
       {}},
      {"cut after SOI", kSoi, kShort, {}},
      {"not a JPEG", stitch_test::text_bytes("GIF89a and more"), kFormat, {}},
      {"one byte", Bytes{0xFF}, kShort, {}},
      {"empty", Bytes{}, kShort, {}},
  };
}

TEST(ReadJpegExif, TableOfLayouts) {
  for (const JpegCase& c : jpeg_cases()) {
    stitch::ByteBuffer payload;
    EXPECT_EQ(stitch::read_jpeg_exif_from_memory(c.file.data(), c.file.size(), payload), c.result)
        << c.name;
    if (c.result == kOk) {
      EXPECT_EQ(payload_bytes(payload), c.payload) << c.name;
      // An empty payload still needs a buffer: in the row with APP1 length 6 the length is 0 and
      // bytes[0] must be the terminator. The ASSERT ends the test on a null buffer, because the
      // next check indexes it.
      ASSERT_TRUE(payload.bytes) << c.name;
      EXPECT_EQ(payload.bytes[static_cast<std::size_t>(payload.length)], 0)
          << "terminator, " << c.name;
    } else {
      // A refused read reports length -1, which keeps it distinct from a successful read of an
      // empty payload, whose length is 0.
      EXPECT_EQ(payload.length, -1) << c.name;
      EXPECT_FALSE(payload.bytes) << c.name;
    }
  }
}

TEST(ReadJpegExif, FileAndMemoryAgree) {
  const std::string path = temporary_path("carrier_jpeg_case.jpg");
  // Each row rewrites the same path, so a single remove after the loop is enough. The checks are
  // EXPECTs, so a failing row does not skip that cleanup.
  for (const JpegCase& c : jpeg_cases()) {
    stitch_test::write_file(path, c.file);
    stitch::ByteBuffer payload;
    EXPECT_EQ(stitch::read_jpeg_exif(path.c_str(), payload), c.result) << c.name;
    EXPECT_EQ(payload_bytes(payload), c.payload) << c.name;
  }
  std::remove(path.c_str());
}

TEST(Readers, MissingOrSpecialFilesAreMissing) {
  const std::string fifo = temporary_path("carrier_fifo");
  // mkfifo fails if the path already exists, so a FIFO left over from an interrupted run has to go
  // first.
  std::remove(fifo.c_str());
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Opening a FIFO for reading normally blocks until a writer appears, and /dev/zero has no end,
  // so a reader that treated either as a plain file could hang the test. Both must be reported as
  // missing, like the null path and the directory.
  const std::vector<std::pair<const char*, const char*>> paths = {
      {"null", nullptr},       {"missing", "/nonexistent/file.mp4"},
      {"directory", "/tmp"},   {"FIFO (would block)", fifo.c_str()},
      {"device", "/dev/zero"},
  };
  for (const auto& [name, path] : paths) {
    // One buffer passes through the three readers in turn, and its length must be -1 after each of
    // the first two.
    stitch::ByteBuffer payload;
    EXPECT_EQ(stitch::read_jpeg_exif(path, payload), stitch::kReadErrMissing) << name;
    EXPECT_EQ(payload.length, -1) << name;
    EXPECT_EQ(stitch::read_mp4_user_data(path, payload), stitch::kReadErrMissing) << name;
    EXPECT_EQ(payload.length, -1) << name;
    EXPECT_EQ(stitch::read_mp4_spherical_uuid(path, payload), stitch::kReadErrMissing) << name;
  }
  std::remove(fifo.c_str());
}

// ---- MP4 -------------------------------------------------------------------

const Bytes kFtyp = mp4_box("ftyp", stitch_test::text_bytes("isom\0\0\2\0"));
const Bytes kMvhd = mp4_box("mvhd", Bytes(100, 0));
const Bytes kMdat = mp4_box("mdat", Bytes(40, 0x55));
const Bytes kBlock = stitch_test::text_bytes("calibration payload");
const Bytes kUdta = mp4_box("udta", kBlock);

// Writes the size field exactly as given, whatever the payload holds, which is how the table gets
// sizes that lie. Just the four type letters are copied, without the string's terminator.
Bytes box_with_size(std::uint32_t size, const char* type, const Bytes& payload) {
  Bytes out;
  stitch_test::append_be32(out, size);
  out.insert(out.end(), type, type + 4);
  stitch_test::append(out, payload);
  return out;
}

// A 32-bit size of 1 announces a 64-bit size after the type, so the header is 4 + 4 + 8 = 16
// bytes. An honest box therefore has size 16 + payload; other values make it lie.
Bytes large_mdat(std::uint64_t size, std::size_t payload) {
  Bytes out;
  stitch_test::append_be32(out, 1);
  stitch_test::append(out, stitch_test::text_bytes("mdat"));
  stitch_test::append_be64(out, size);
  stitch_test::append(out, Bytes(payload, 0x66));
  return out;
}

// Wraps from the inside out: each pass puts the box so far into one more trak, and moov goes on
// last. Depth 2 gives moov/trak/trak/inner.
Bytes nested_traks(int depth, const Bytes& inner) {
  Bytes box = inner;
  for (int i = 0; i < depth; ++i) box = mp4_box("trak", box);
  return mp4_box("moov", box);
}

struct Mp4Case {
  const char* name;
  Bytes file;
  int result;
  Bytes payload;
};

// Pins where the walk looks: udta at top level, in moov and in nested traks up to a depth limit,
// but not below mdia or meta. The first udta with content wins. An empty one ends the walk of its
// moov, so the trak behind it is not searched, whereas at top level the walk goes on to the next
// box. Running out of boxes without a find gives kShort, the same code as a cut file.
std::vector<Mp4Case> user_data_cases() {
  const Bytes moov = mp4_box("moov", concat({kMvhd, kUdta}));
  Bytes truncated_moov = concat({kFtyp, moov});
  truncated_moov.resize(truncated_moov.size() - 0);  // whole udta, then moov claims more:
  // moov starts right after ftyp, so its size field is at offset kFtyp.size(). It now claims 500
  // bytes more than the file holds. Unlike an oversized free box, which gives kShort, such a moov
  // is still entered, and the complete udta inside is found.
  stitch_test::store_be32(truncated_moov, kFtyp.size(),
                          static_cast<std::uint32_t>(moov.size() + 500));
  Bytes lying_child = mp4_box("moov", concat({kMvhd, kUdta}));
  // Skips moov's own 8-byte header and the mvhd to reach the udta's size field. Clamping 5000 to
  // the end of moov gives back the true payload, because udta is the last child.
  stitch_test::store_be32(lying_child, 8 + kMvhd.size(), 5000);  // udta claims past moov
  // Size 0 means up to the end of the file for a top-level box, but inside moov it gives kFormat,
  // as does 4, which is less than the 8-byte header. A 64-bit mdat of 16 + 30 is stepped over,
  // while 8 is below its 16-byte header and is refused. Three bytes left in a moov cannot hold a
  // header and end that moov alone, so the next one is still searched. The JPEG row gives kShort
  // because its first four bytes read as size 0xFFD8FFE0, far past the data.
  return {
      {"moov/udta", concat({kFtyp, kMdat, moov}), kOk, kBlock},
      {"moov before mdat", concat({kFtyp, moov, kMdat}), kOk, kBlock},
      {"moov/trak/udta", concat({kFtyp, mp4_box("moov", concat({kMvhd, mp4_box("trak", kUdta)}))}),
       kOk, kBlock},
      {"top-level udta", concat({kFtyp, kUdta, kMdat}), kOk, kBlock},
      {"udta in moov/trak/mdia is not entered",
       concat({kFtyp, mp4_box("moov", mp4_box("trak", mp4_box("mdia", kUdta)))}),
       kShort,
       {}},
      {"udta in meta is not entered", concat({kFtyp, mp4_box("meta", kUdta)}), kShort, {}},
      {"first udta counts",
       concat({kFtyp, mp4_box("moov", concat({mp4_box("udta", Bytes{'A'}), kUdta}))}), kOk,
       Bytes{'A'}},
      {"empty udta ends the moov walk",
       concat({kFtyp, mp4_box("moov", concat({mp4_box("udta", {}), mp4_box("trak", kUdta)}))}),
       kShort,
       {}},
      {"empty top-level udta, then moov/udta",
       concat({kFtyp, mp4_box("udta", {}), mp4_box("moov", kUdta)}), kOk, kBlock},
      {"no udta", concat({kFtyp, mp4_box("moov", kMvhd), kMdat}), kShort, {}},
      {"64-bit mdat skipped", concat({kFtyp, large_mdat(16 + 30, 30), moov}), kOk, kBlock},
      {"64-bit mdat shorter than its header",
       concat({kFtyp, large_mdat(8, 30), moov}),
       kFormat,
       {}},
      {"64-bit mdat past the end", concat({kFtyp, large_mdat(1u << 30, 30), moov}), kShort, {}},
      {"64-bit mdat size cut",
       concat({kFtyp, Bytes{0, 0, 0, 1, 'm', 'd', 'a', 't', 0, 0}}),
       kShort,
       {}},
      {"64-bit size on another box ends the walk",
       concat({kFtyp, box_with_size(1, "free", Bytes(30, 0)), moov}),
       kFormat,
       {}},
      {"size 0 reaches to the end",
       concat({kFtyp, box_with_size(0, "moov", concat({kMvhd, kUdta}))}), kOk, kBlock},
      {"size 0 on a last free box",
       concat({kFtyp, box_with_size(0, "free", Bytes(30, 0))}),
       kShort,
       {}},
      {"size 0 box first, moov after it is never reached",
       concat({box_with_size(0, "free", {}), moov}),
       kShort,
       {}},
      {"size below the header", concat({kFtyp, box_with_size(7, "free", {}), moov}), kFormat, {}},
      {"box past the end", concat({kFtyp, box_with_size(4000, "free", Bytes(10, 0))}), kShort, {}},
      {"moov cut by the end, udta whole", truncated_moov, kOk, kBlock},
      {"child size 0",
       concat({kFtyp, mp4_box("moov", concat({box_with_size(0, "mvhd", Bytes(20, 0)), kUdta}))}),
       kFormat,
       {}},
      {"child size 4",
       concat({kFtyp, mp4_box("moov", concat({box_with_size(4, "mvhd", Bytes(20, 0)), kUdta}))}),
       kFormat,
       {}},
      {"child larger than its container is clamped", concat({kFtyp, lying_child}), kOk, kBlock},
      {"container with a 3-byte tail",
       concat({kFtyp, mp4_box("moov", concat({kMvhd, Bytes(3, 0)})), moov}), kOk, kBlock},
      {"nesting 7 deep is entered", concat({kFtyp, nested_traks(7, kUdta)}), kOk, kBlock},
      {"nesting 100 deep is not", concat({kFtyp, nested_traks(100, kUdta)}), kShort, {}},
      {"header cut", concat({kFtyp, Bytes{0, 0, 0}}), kShort, {}},
      {"JPEG bytes", concat({kSoi, kJfif, kRest}), kShort, {}},
      {"empty", Bytes{}, kShort, {}},
  };
}

TEST(ReadMp4UserData, TableOfBoxLayouts) {
  for (const Mp4Case& c : user_data_cases()) {
    stitch::ByteBuffer payload;
    EXPECT_EQ(stitch::read_mp4_user_data_from_memory(c.file.data(), c.file.size(), payload),
              c.result)
        << c.name;
    if (c.result == kOk) {
      EXPECT_EQ(payload_bytes(payload), c.payload) << c.name;
    } else {
      // The buffer itself is not checked here, just the length that marks the read as refused.
      EXPECT_EQ(payload.length, -1) << c.name;
    }
  }
}

TEST(ReadMp4UserData, FileAndMemoryAgree) {
  const std::string path = temporary_path("carrier_mp4_case.mp4");
  for (const Mp4Case& c : user_data_cases()) {
    stitch_test::write_file(path, c.file);
    stitch::ByteBuffer payload;
    EXPECT_EQ(stitch::read_mp4_user_data(path.c_str(), payload), c.result) << c.name;
    // Compared on failing rows too, where both sides are empty.
    EXPECT_EQ(payload_bytes(payload), c.payload) << c.name;
  }
  std::remove(path.c_str());
}

TEST(ReadMp4UserData, PayloadOverTheCapIsRefused) {
  // One byte over the cap must be refused, and over - 1, exactly the cap, must still be read,
  // which fixes the limit as inclusive.
  const std::size_t over = static_cast<std::size_t>(stitch::kMaxCarrierPayload) + 1;
  const Bytes file = concat({kFtyp, mp4_box("moov", mp4_box("udta", Bytes(over, 'x')))});
  stitch::ByteBuffer payload;
  EXPECT_EQ(stitch::read_mp4_user_data_from_memory(file.data(), file.size(), payload),
            stitch::kReadErrNoMemory);
  EXPECT_EQ(payload.length, -1);
  const Bytes at_cap = concat({kFtyp, mp4_box("udta", Bytes(over - 1, 'x'))});
  // Reuses the buffer of the refused read, so this also shows that a reader can fill it after a
  // failure.
  EXPECT_EQ(stitch::read_mp4_user_data_from_memory(at_cap.data(), at_cap.size(), payload), kOk);
  EXPECT_EQ(payload.length, stitch::kMaxCarrierPayload);
}

TEST(ReadMp4SphericalUuid, FindsTheSphericalUuidOnly) {
  const std::string xml = stitch_test::spherical_xml();
  const Bytes sphere = stitch_test::spherical_uuid_box(xml);
  Bytes other_uuid = sphere;
  // Offset 8 is the first byte behind the size and type fields. The other 15 identifier bytes
  // still match, so a comparison that skipped the first one would accept this box.
  other_uuid[8] = 0x00;  // first identifier byte differs
  const Bytes video_trak = mp4_box("trak", concat({mp4_box("tkhd", Bytes(84, 0)), sphere}));
  // A uuid box needs 16 identifier bytes after its header. One row offers 10, and another cuts the
  // file after 14 bytes, which is the 8-byte header and 6 of the 16. Both end as kShort, like a
  // file without the box. A udta ahead of the trak ends the walk of its moov, so the uuid inside
  // that trak is not found.
  const std::vector<Mp4Case> cases = {
      {"in moov/trak", concat({kFtyp, kMdat, mp4_box("moov", concat({kMvhd, video_trak}))}), kOk,
       stitch_test::text_bytes(xml)},
      {"top level", concat({kFtyp, sphere, kMdat}), kOk, stitch_test::text_bytes(xml)},
      {"udta before the trak stops the moov walk",
       concat({kFtyp, mp4_box("moov", concat({kMvhd, kUdta, video_trak}))}),
       kShort,
       {}},
      {"other identifier", concat({kFtyp, other_uuid}), kShort, {}},
      {"uuid shorter than its identifier",
       concat({kFtyp, mp4_box("uuid", Bytes(10, 0xff))}),
       kShort,
       {}},
      {"identifier cut by the end",
       concat({kFtyp, Bytes(sphere.begin(), sphere.begin() + 14)}),
       kShort,
       {}},
  };
  for (const Mp4Case& c : cases) {
    stitch::ByteBuffer payload;
    EXPECT_EQ(stitch::read_mp4_spherical_uuid_from_memory(c.file.data(), c.file.size(), payload),
              c.result)
        << c.name;
    EXPECT_EQ(payload_bytes(payload), c.payload) << c.name;
  }
  // The calibration walk ignores uuid boxes, the spherical walk udta boxes.
  const Bytes both = concat({kFtyp, sphere, kUdta});
  // The uuid box comes first in the file, so the calibration reader has to step over it to reach
  // the udta.
  stitch::ByteBuffer payload;
  ASSERT_EQ(stitch::read_mp4_user_data_from_memory(both.data(), both.size(), payload), kOk);
  EXPECT_EQ(payload_bytes(payload), kBlock);
}

}  // namespace
