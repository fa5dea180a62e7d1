// The readers behind nivaro-convert --info's "projection" and "metadata":
// the version-2 sv3d box of an MP4, the photo-sphere XMP of a JPEG and the
// version-1 document's projection, checked against ffprobe and exiftool.
#include "stitch/spherical_declarations.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <vector>

#include "stitch/jpeg_xmp.h"
#include "stitch/panorama_xmp.h"
#include "stitch/spherical.h"
#include "stitch/sv3d_box.h"
#include "support/shell.h"
#include "test_bytes.h"

namespace {

namespace fs = std::filesystem;
using stitch_test::Bytes;
using stitch_test::concat;
using stitch_test::mp4_box;
using Projection = std::optional<std::string>;

// NIVARO_TEST_MEDIA_DIR has to be defined for this to compile; the tests take their real sample
// photo and video from that folder.
const fs::path kMediaDir = NIVARO_TEST_MEDIA_DIR;

// The four zero bytes are the version and flags that stand ahead of the fields in a full box.
Bytes full_box(const char* type, const Bytes& fields) {
  return mp4_box(type, concat({Bytes(4, 0), fields}));
}

// An sv3d box whose proj box holds the given projection box (none when null).
Bytes sv3d_box(const char* projection_type) {
  // The prhd box is there in each case, so a null projection_type still gives a proj box with a
  // child, just none that names a projection.
  Bytes proj_children = full_box("prhd", Bytes(12, 0));
  if (projection_type != nullptr)
    stitch_test::append(proj_children, full_box(projection_type, Bytes(16, 0)));
  // The explicit length 2 keeps the terminating zero of the svhd text; built from the bare
  // literal, the string would end after the x.
  return mp4_box("sv3d", concat({full_box("svhd", stitch_test::text_bytes(std::string("x\0", 2))),
                                 mp4_box("proj", proj_children)}));
}

// A visual sample entry (78 bytes of fields) with the given child boxes.
Bytes avc1_entry(const Bytes& children) {
  // The same 78 is the skip that insert_into is given for avc1; both must agree with where the
  // children of a visual entry begin.
  return mp4_box("avc1", concat({Bytes(78, 0), children}));
}

// Builds the nesting trak, mdia, minf, stbl, stsd around one sample entry. The handler is all that
// differs between a video and a sound track here: a "soun" track gets the same vmhd box, so a
// reader can tell them apart by hdlr alone.
Bytes track(const char* handler, const Bytes& entry) {
  // The handler type sits after version, flags and four more zero bytes; full_box adds the first
  // four, these are the second four. The 13 zeros after it are the reserved fields and an empty
  // name.
  Bytes hdlr_fields(4, 0);
  stitch_test::append(hdlr_fields, stitch_test::text_bytes(handler));
  stitch_test::append(hdlr_fields, Bytes(13, 0));
  // An entry count of one; the sample entry follows it directly, which is why insert_into skips 8
  // bytes in stsd: version and flags, then this count.
  Bytes stsd_fields = {0, 0, 0, 1};
  stitch_test::append(stsd_fields, entry);
  const Bytes stbl =
      mp4_box("stbl", concat({full_box("stsd", stsd_fields), full_box("stts", Bytes(4, 0))}));
  const Bytes minf = mp4_box("minf", concat({full_box("vmhd", Bytes(8, 0)), stbl}));
  const Bytes mdia = mp4_box(
      "mdia", concat({full_box("mdhd", Bytes(20, 0)), full_box("hdlr", hdlr_fields), minf}));
  return mp4_box("trak", concat({full_box("tkhd", Bytes(80, 0)), mdia}));
}

// Lays out ftyp, moov, mdat in that order. TableOfFiles relies on the sizes: ftyp takes 8 + 8 = 16
// bytes, so moov starts at 16, and mdat takes 8 + 32 = 40 bytes at the end.
Bytes movie(std::initializer_list<Bytes> tracks) {
  return concat({mp4_box("ftyp", stitch_test::text_bytes(std::string("isom\0\0\2\0", 8))),
                 mp4_box("moov", concat({full_box("mvhd", Bytes(96, 0)), concat(tracks)})),
                 mp4_box("mdat", Bytes(32, 0x55))});
}

// Keeps two answers apart: nullopt means no sv3d box was found, an empty string means there is one
// whose projection is missing or unknown.
Projection sv3d_of(const Bytes& file) {
  return stitch::read_mp4_sv3d_projection_from_memory(file.data(), file.size());
}

TEST(Sv3dProjection, TableOfFiles) {
  const Bytes avcc = mp4_box("avcC", Bytes(12, 1));
  const Bytes equi_video = track("vide", avc1_entry(concat({avcc, sv3d_box("equi")})));
  // A 32-bit size of 1 says that the real size follows the type as 64 bits. Here that is 24: 16
  // bytes of header and 8 of data. A reader that took the 1 literally could not step on to the
  // moov behind it.
  const Bytes large_mdat =
      concat({Bytes{0, 0, 0, 1, 'm', 'd', 'a', 't', 0, 0, 0, 0, 0, 0, 0, 24}, Bytes(8, 0)});
  Bytes moov_to_end = movie({equi_video});
  moov_to_end.resize(moov_to_end.size() - 40);  // drop mdat, then moov runs to the end
  const std::size_t moov_at = 16;
  // The cut case keeps 150 bytes of this file: ftyp 16, moov header 8 and mvhd 108 put the trak at
  // 132, so both moov and trak claim more than is left.
  const Bytes whole = movie({equi_video});
  // A size of zero means that the box runs to the end of the file, which is true only because mdat
  // was dropped first.
  std::memset(&moov_to_end[moov_at], 0, 4);
  // In the case with sv3d among the fields, 8 + 16 + 54 bytes make up exactly the 78 of a visual
  // entry, so the box lies wholly in the fields and the entry has no children. A reader that
  // searched for the four letters would wrongly find it.
  const std::vector<std::tuple<const char*, Bytes, Projection>> cases = {
      {"equirectangular after avcC", movie({equi_video}), "equirectangular"},
      {"cubemap", movie({track("vide", avc1_entry(sv3d_box("cbmp")))}), "cubemap"},
      {"mesh", movie({track("vide", avc1_entry(sv3d_box("mshp")))}), "mesh"},
      {"no projection box", movie({track("vide", avc1_entry(sv3d_box(nullptr)))}), ""},
      {"unknown projection box", movie({track("vide", avc1_entry(sv3d_box("abcd")))}), ""},
      {"second track is the video", movie({track("soun", avc1_entry(avcc)), equi_video}),
       "equirectangular"},
      {"sound track's entry is not read", movie({track("soun", avc1_entry(sv3d_box("equi")))}),
       std::nullopt},
      {"video without sv3d", movie({track("vide", avc1_entry(avcc))}), std::nullopt},
      {"sv3d among the entry's fields is not a box",
       movie({track("vide", mp4_box("avc1", concat({Bytes(8, 0), mp4_box("sv3d", Bytes(8, 0)),
                                                    Bytes(54, 0)})))}),
       std::nullopt},
      {"64-bit mdat before moov", concat({large_mdat, movie({equi_video})}), "equirectangular"},
      {"moov running to the end of the file", moov_to_end, "equirectangular"},
      {"moov cut before the track", Bytes(whole.begin(), whole.begin() + 150), std::nullopt},
      {"JPEG", stitch_test::read_file((kMediaDir / "pano_800x400.jpg").string()), std::nullopt},
      {"empty", Bytes{}, std::nullopt},
  };
  for (const auto& [name, file, expected] : cases) EXPECT_EQ(sv3d_of(file), expected) << name;
}

// Lying sizes: a child that claims more than its parent holds, a size too
// small for its header, and a file of countless empty boxes end the walk.
TEST(Sv3dProjection, LyingSizesEndTheWalk) {
  Bytes file = movie({track("vide", avc1_entry(sv3d_box("equi")))});
  // The intact file must be read first; otherwise the nullopt expected below would prove nothing
  // about the altered sizes.
  ASSERT_EQ(sv3d_of(file), "equirectangular");
  // The first size reaches far beyond the parent, the second is less than the 8 bytes of the box's
  // own size and type.
  for (const std::uint32_t size : {0xFFFFFFF0u, 4u}) {
    Bytes broken = file;
    std::size_t sv3d = 0;
    // The type follows the 32-bit size, so the box starts four bytes before the match. The
    // assertion above makes sure that there is a match, and sv3d does not stay 0, which would
    // damage ftyp instead.
    for (std::size_t i = 0; i + 4 <= broken.size(); ++i)
      if (std::memcmp(&broken[i], "sv3d", 4) == 0) sv3d = i - 4;
    stitch_test::store_be32(broken, sv3d, size);
    EXPECT_EQ(sv3d_of(broken), std::nullopt) << size;
  }
  Bytes many;
  // The movie behind these 70000 boxes is the one that was readable above, so nullopt here can
  // only come from the reader giving up on the way.
  for (int i = 0; i < 70000; ++i) stitch_test::append(many, mp4_box("free", {}));
  stitch_test::append(many, movie({track("vide", avc1_entry(sv3d_box("equi")))}));
  EXPECT_EQ(sv3d_of(many), std::nullopt);
}

// Gives each test a folder for files that must exist on disk, because the readers and tools under
// test take a path. The process id in its name keeps test processes running side by side out of
// each other's files.
class DeclarationFiles : public testing::Test {
 protected:
  void SetUp() override {
    directory_ = fs::path(testing::TempDir()) / ("declarations_" + std::to_string(getpid()));
    fs::create_directories(directory_);
  }
  void TearDown() override {
    // With an error_code, remove_all reports a failure there instead of throwing, so leftovers do
    // not fail a test that passed.
    std::error_code ignored;
    fs::remove_all(directory_, ignored);
  }
  std::string write(const std::string& name, const Bytes& data) const {
    const std::string path = (directory_ / name).string();
    stitch_test::write_file(path, data);
    return path;
  }
  fs::path directory_;
};

// Puts child at the start of the children of the box reached through path
// (skipping each box's fields before its children), growing every box on
// the way. The file's moov must follow its mdat, so no chunk offset moves.
Bytes insert_into(const Bytes& mp4, const std::vector<std::pair<const char*, std::size_t>>& path,
                  const Bytes& child) {
  Bytes out = mp4;
  std::vector<std::size_t> ancestors;
  std::size_t begin = 0;
  std::size_t end = out.size();
  std::size_t skip = 0;
  // Each round narrows [begin, end) to the inside of the box just found. The skip belongs to the
  // box of the round before, so it is applied to that box's children and not to the box itself.
  for (const auto& [type, fields] : path) {
    std::size_t offset = begin + skip;
    // Steps over siblings by their 32-bit size and stops at the first of the wanted type, so with
    // several tracks the first trak is taken.
    while (offset + 8 <= end && std::memcmp(&out[offset + 4], type, 4) != 0)
      offset += stitch_test::load_be32(out, offset);
    if (offset + 8 > end) throw std::runtime_error(std::string("no ") + type);
    // The last box of the path is recorded too, since it grows as much as those around it.
    ancestors.push_back(offset);
    begin = offset + 8;
    end = offset + stitch_test::load_be32(out, offset);
    skip = fields;
  }
  // After the loop, begin and skip still describe the last box: for avc1 the child goes in at its
  // offset + 8 + 78. That is behind the headers of all the recorded boxes, so their offsets stay
  // valid for the size update.
  out.insert(out.begin() + static_cast<std::ptrdiff_t>(begin + skip), child.begin(), child.end());
  for (const std::size_t at : ancestors)
    stitch_test::store_be32(
        out, at, static_cast<std::uint32_t>(stitch_test::load_be32(out, at) + child.size()));
  return out;
}

// ffprobe reads the box built here as the version-2 declaration, so the
// reader is checked against what other players see.
TEST_F(DeclarationFiles, Sv3dAgreesWithFfprobe) {
  const Bytes plain = stitch_test::read_file((kMediaDir / "pano_640x320.mp4").string());
  // The pairs give the bytes of fields before the children: none for plain containers, 8 for stsd,
  // 78 for avc1.
  const Bytes sphere = insert_into(
      plain,
      {{"moov", 0}, {"trak", 0}, {"mdia", 0}, {"minf", 0}, {"stbl", 0}, {"stsd", 8}, {"avc1", 78}},
      sv3d_box("equi"));
  const std::string path = write("v2.mp4", sphere);
  int status = -1;
  // ffprobe prints its report to stderr, hence the redirection; without it the search below would
  // have nothing to look through.
  const std::string probe =
      testing_support::command_output("ffprobe -hide_banner '" + path + "' 2>&1", &status);
  ASSERT_EQ(status, 0) << probe;
  ASSERT_NE(probe.find("spherical: equirectangular"), std::string::npos) << probe;
  const stitch::SphericalDeclarations declarations =
      stitch::read_spherical_declarations(path.c_str());
  EXPECT_EQ(declarations.v2, "equirectangular");
  EXPECT_EQ(declarations.v1, std::nullopt);
  EXPECT_EQ(declarations.gpano, std::nullopt);
  EXPECT_TRUE(stitch::declares_equirectangular(declarations));
  // A version-2 box alone must not turn this older query positive; it answers for version 1 only.
  EXPECT_EQ(stitch::is_spherical_video(path.c_str()), 0)
      << "the version-1 answer keeps its meaning";

  // The same video without the box is the counterpart: it shows that the declaration above came
  // from the inserted bytes. The optionals are tested for presence, so even an empty string would
  // fail here.
  const std::string plain_path = write("plain.mp4", plain);
  const stitch::SphericalDeclarations none =
      stitch::read_spherical_declarations(plain_path.c_str());
  EXPECT_FALSE(none.v1 || none.v2 || none.gpano);
  EXPECT_FALSE(stitch::declares_equirectangular(none));
}

// The version-1 document lies in a uuid box in the track, apart from the sample entry, so v1 is
// filled while v2 stays empty.
TEST_F(DeclarationFiles, VersionOneNamesItsProjectionType) {
  const Bytes plain = stitch_test::read_file((kMediaDir / "pano_640x320.mp4").string());
  const std::string path =
      write("v1.mp4", stitch_test::add_to_first_trak(
                          plain, stitch_test::spherical_uuid_box(stitch_test::spherical_xml())));
  const stitch::SphericalDeclarations declarations =
      stitch::read_spherical_declarations(path.c_str());
  EXPECT_EQ(declarations.v1, "equirectangular");
  EXPECT_EQ(declarations.v2, std::nullopt);
  EXPECT_TRUE(stitch::declares_equirectangular(declarations));
  // The two results differ on purpose: a document made with "false" declares nothing, while one
  // that says true without naming a projection yields an empty string.
  EXPECT_EQ(stitch::spherical_xml_projection(stitch_test::spherical_xml("false").c_str()),
            std::nullopt);
  EXPECT_EQ(
      stitch::spherical_xml_projection("<r><GSpherical:Spherical>true</GSpherical:Spherical></r>"),
      "");
}

// Binds only the x and rdf prefixes. A description that uses GPano must bind that prefix itself,
// which lets the table bind it differently or to something else.
std::string xmp_with(const std::string& description) {
  return "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
         "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">" +
         description + "</rdf:RDF></x:xmpmeta>";
}

// A property counts by the namespace its prefix is bound to, not by the prefix: p bound to the
// panorama namespace is accepted, GPano bound to urn:other is not. The value is handed back as
// written, so "cylindrical" is an answer too.
TEST(PanoramaXmpProjection, TableOfPackets) {
  const std::string gpano = "xmlns:GPano=\"http://ns.google.com/photos/1.0/panorama/\"";
  const std::vector<std::tuple<const char*, std::string, Projection>> cases = {
      {"the converter's own packet", stitch::build_panorama_xmp(2880, 1440), "equirectangular"},
      {"attribute",
       xmp_with("<rdf:Description " + gpano + " GPano:ProjectionType=\"equirectangular\"/>"),
       "equirectangular"},
      {"element",
       xmp_with("<rdf:Description " + gpano +
                "><GPano:ProjectionType>equirectangular</GPano:ProjectionType></rdf:Description>"),
       "equirectangular"},
      {"another prefix for the namespace",
       xmp_with("<rdf:Description xmlns:p=\"http://ns.google.com/photos/1.0/panorama/\" "
                "p:ProjectionType=\"equirectangular\"/>"),
       "equirectangular"},
      {"the prefix bound elsewhere",
       xmp_with(
           "<rdf:Description xmlns:GPano=\"urn:other\" GPano:ProjectionType=\"equirectangular\"/>"),
       std::nullopt},
      {"cylindrical",
       xmp_with("<rdf:Description " + gpano + " GPano:ProjectionType=\"cylindrical\"/>"),
       "cylindrical"},
      {"other GPano properties only",
       xmp_with("<rdf:Description " + gpano + " GPano:UsePanoramaViewer=\"True\"/>"), std::nullopt},
      {"broken XML", "<x:xmpmeta " + gpano + " GPano:ProjectionType=\"equirectangular\">",
       std::nullopt},
      {"not UTF-8", xmp_with("<rdf:Description " + gpano + " GPano:ProjectionType=\"\xFF\"/>"),
       std::nullopt},
      {"empty", "", std::nullopt},
  };
  for (const auto& [name, xmp, expected] : cases)
    EXPECT_EQ(stitch::panorama_xmp_projection(xmp.c_str()), expected) << name;
}

// Exif uses the same 0xFFE1 marker, so the zero-terminated identifier at the start is what tells
// the kinds of segment apart.
Bytes xmp_segment(const std::string& identifier, const std::string& packet) {
  Bytes body = stitch_test::text_bytes(identifier);
  body.push_back(0);
  stitch_test::append(body, packet);
  return stitch_test::jpeg_segment(0xFFE1, body);
}

TEST(JpegXmpPacket, TableOfFiles) {
  const Bytes jpeg = stitch_test::read_file((kMediaDir / "pano_800x400.jpg").string());
  const std::string packet = stitch::build_panorama_xmp(800, 400);
  const Bytes xmp = xmp_segment("http://ns.adobe.com/xap/1.0/", packet);
  const Bytes exif = stitch_test::exif_segment(Bytes(16, 0));
  const Bytes with_exif =
      stitch_test::insert_jpeg_segment(jpeg, exif, stitch_test::ExifPlace::kFirst);
  Bytes cut = stitch_test::insert_jpeg_segment(jpeg, xmp, stitch_test::ExifPlace::kFirst);
  // Leaves the start marker (2), the segment's marker and length (4), the identifier with its zero
  // (29) and 10 bytes of the packet: 45 bytes, while the length field still promises the whole
  // packet.
  cut.resize(2 + 4 + 29 + 10);
  // The extension case carries the very same packet, so only its identifier can make the reader
  // pass it over. The packet appended behind the complete JPEG must not be found either.
  const std::vector<std::tuple<const char*, Bytes, std::optional<std::string>>> cases = {
      {"first segment", stitch_test::insert_jpeg_segment(jpeg, xmp, stitch_test::ExifPlace::kFirst),
       packet},
      {"after Exif and JFIF",
       stitch_test::insert_jpeg_segment(with_exif, xmp, stitch_test::ExifPlace::kAfterDqt), packet},
      {"extended XMP is another identifier",
       stitch_test::insert_jpeg_segment(jpeg,
                                        xmp_segment("http://ns.adobe.com/xmp/extension/", packet),
                                        stitch_test::ExifPlace::kFirst),
       std::nullopt},
      {"none", jpeg, std::nullopt},
      {"segment cut by the end of the file", cut, std::nullopt},
      {"after the image data", concat({jpeg, xmp}), std::nullopt},
      {"MP4", stitch_test::read_file((kMediaDir / "pano_640x320.mp4").string()), std::nullopt},
  };
  for (const auto& [name, file, expected] : cases)
    EXPECT_EQ(stitch::read_jpeg_xmp_packet_from_memory(file.data(), file.size()), expected) << name;
}

// exiftool writes the photo-sphere property as photo tools do; the reader
// finds what it wrote, and finds nothing in the photo before.
TEST_F(DeclarationFiles, GpanoWrittenByExiftoolIsRead) {
  const std::string path =
      write("sphere.jpg", stitch_test::read_file((kMediaDir / "pano_800x400.jpg").string()));
  EXPECT_EQ(stitch::read_spherical_declarations(path.c_str()).gpano, std::nullopt);
  int status = -1;
  // With -overwrite_original the result replaces the file under the same path and no backup copy
  // is left beside it.
  const std::string output = testing_support::command_output(
      "exiftool -q -overwrite_original -XMP-GPano:ProjectionType=equirectangular '" + path +
          "' 2>&1",
      &status);
  ASSERT_EQ(status, 0) << output;
  const stitch::SphericalDeclarations declarations =
      stitch::read_spherical_declarations(path.c_str());
  EXPECT_EQ(declarations.gpano, "equirectangular");
  EXPECT_EQ(declarations.v1, std::nullopt);
  EXPECT_EQ(declarations.v2, std::nullopt);
  EXPECT_TRUE(stitch::declares_equirectangular(declarations));
}

}  // namespace
