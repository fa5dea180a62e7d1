// The spherical-metadata check: the XML rule, and MP4 files carrying the
// version-1 spherical uuid box where players put it.
#include "stitch/spherical.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "support/shell.h"
#include "test_bytes.h"

namespace {

namespace fs = std::filesystem;
using stitch_test::Bytes;
using stitch_test::concat;
using stitch_test::mp4_box;

const fs::path kMediaDir = NIVARO_TEST_MEDIA_DIR;

// The body becomes the direct content of a well-formed root that declares both prefixes, so a case
// varies only what the root holds. Cases that need another root or broken markup pass their own
// string instead.
std::string document(const std::string& body) {
  return "<?xml version=\"1.0\"?><rdf:SphericalVideo xmlns:rdf=\"r\" xmlns:GSpherical=\"g\">" +
         body + "</rdf:SphericalVideo>";
}

TEST(CheckSphericalXml, TableOfDocuments) {
  // The accepted rows pin the rule: the element is a direct child of the root, its text is "true"
  // in upper, lower or mixed case, and other children may come first. With two such elements the
  // first decides, so false followed by true gives 0. Broken markup gives 0 even where a true
  // element precedes the damage.
  const std::vector<std::tuple<const char*, std::string, int>> cases = {
      {"published example", stitch_test::spherical_xml(), 1},
      {"true", document("<GSpherical:Spherical>true</GSpherical:Spherical>"), 1},
      {"TRUE", document("<GSpherical:Spherical>TRUE</GSpherical:Spherical>"), 1},
      {"True", document("<GSpherical:Spherical>True</GSpherical:Spherical>"), 1},
      {"after other children",
       document("<GSpherical:Stitched>true</GSpherical:Stitched><GSpherical:Spherical>true</"
                "GSpherical:Spherical>"),
       1},
      {"false", document("<GSpherical:Spherical>false</GSpherical:Spherical>"), 0},
      {"true with more text", document("<GSpherical:Spherical>truely</GSpherical:Spherical>"), 0},
      {"1", document("<GSpherical:Spherical>1</GSpherical:Spherical>"), 0},
      {"first of two counts",
       document("<GSpherical:Spherical>false</GSpherical:Spherical><GSpherical:Spherical>true</"
                "GSpherical:Spherical>"),
       0},
      {"grandchild of the root",
       document(
           "<GSpherical:Meta><GSpherical:Spherical>true</GSpherical:Spherical></GSpherical:Meta>"),
       0},
      {"element is the root", "<GSpherical:Spherical>true</GSpherical:Spherical>", 0},
      {"no text", document("<GSpherical:Spherical/>"), 0},
      {"child element instead of text",
       document("<GSpherical:Spherical><b>true</b></GSpherical:Spherical>"), 0},
      {"other name", document("<Spherical>true</Spherical>"), 0},
      {"empty", "", 0},
      {"not XML", "true", 0},
      {"unclosed", "<a><GSpherical:Spherical>true</GSpherical:Spherical>", 0},
      {"mismatched end tag", "<a><GSpherical:Spherical>true</GSpherical:Sphere></a>", 0},
  };
  for (const auto& [name, xml, expected] : cases) {
    EXPECT_EQ(stitch::check_spherical_xml(xml.c_str()), expected) << name;
  }
  // A null pointer gives the same 0 as a document without the element.
  EXPECT_EQ(stitch::check_spherical_xml(nullptr), 0);
}

TEST(CheckSphericalXml, DeepNestingIsRefusedWithoutRecursion) {
  // TinyXML recurses per nested element; this depth would exhaust the stack.
  std::string deep;
  // None of the 200000 tags is closed, so 0 would be right for the markup alone; what matters here
  // is that the call returns at all.
  for (int i = 0; i < 200000; ++i) deep += "<a>";
  EXPECT_EQ(stitch::check_spherical_xml(deep.c_str()), 0);
  std::string wide = "<r><GSpherical:Spherical>true</GSpherical:Spherical>";
  // These 400 empty siblings follow one another at the same level. The expected 1 shows that a
  // limit on nesting must count open elements, not all elements seen so far.
  for (int i = 0; i < 400; ++i) wide += "<x/>";
  wide += "</r>";
  EXPECT_EQ(stitch::check_spherical_xml(wide.c_str()), 1);
}

// Places text and its terminator flush against an unreadable page, so any
// read past the terminator faults instead of passing unnoticed.
class GuardedText {
 public:
  // Maps two pages and closes the second. The text has to fit in the first page with its
  // terminator: with a page of 4096 bytes, 9 characters need 10 bytes and start at offset 4086, so
  // the terminator is byte 4095 and the next read faults.
  explicit GuardedText(const std::string& text) {
    page_ = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    size_ = 2 * page_;
    void* base = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // The destructor does not run when the constructor throws, which is right here because nothing
    // has been mapped yet.
    if (base == MAP_FAILED) throw std::runtime_error("mmap");
    base_ = static_cast<char*>(base);
    mprotect(base_ + page_, page_, PROT_NONE);
    text_ = base_ + page_ - (text.size() + 1);
    std::memcpy(text_, text.c_str(), text.size() + 1);
  }
  // Releases both pages through the mapping's base, since the text pointer lies somewhere inside
  // the first page.
  ~GuardedText() { munmap(base_, size_); }
  // A copy would hold the same base address and unmap it a second time.
  GuardedText(const GuardedText&) = delete;
  GuardedText& operator=(const GuardedText&) = delete;
  const char* c_str() const { return text_; }

 private:
  std::size_t page_ = 0;
  std::size_t size_ = 0;
  char* base_ = nullptr;
  char* text_ = nullptr;
};

// TinyXML steps over whole UTF-8 sequences; a text that ends inside one made
// it read past the terminator (found by the fuzzer). Such text is refused.
TEST(CheckSphericalXml, NeverReadsPastTheTerminator) {
  const std::string spherical = "<r><GSpherical:Spherical>true</GSpherical:Spherical>";
  // In the cut cases the last lead byte promises more bytes than are left: E2 needs two after it
  // and gets one, F0 needs three and gets two. The stray 80 and the pair C0 AF, an overlong form
  // of a slash, sit in markup that is otherwise complete and says true, so only the bytes can
  // cause the 0. The last row shows that valid multi-byte text is accepted.
  const std::vector<std::tuple<const char*, std::string, int>> cases = {
      {"two-byte lead at the end", "<?xml><o>\xDC", 0},
      {"three-byte sequence cut", "<?xml version=\"1.0\"?><o>\xE2\x82", 0},
      {"four-byte sequence cut", spherical + "</r><!-- \xF0\x9F\x98", 0},
      {"stray continuation byte", spherical + "\x80</r>", 0},
      {"lead byte C0", spherical + "\xC0\xAF</r>", 0},
      {"whole multi-byte text", spherical + "<n>\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80</n></r>", 1},
  };
  for (const auto& [name, text, expected] : cases) {
    const GuardedText guarded(text);
    EXPECT_EQ(stitch::check_spherical_xml(guarded.c_str()), expected) << name;
  }
}

class IsSphericalVideo : public testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's files.
    directory_ = fs::path(testing::TempDir()) / ("spherical_" + std::to_string(getpid()));
    fs::create_directories(directory_);
  }
  void TearDown() override {
    // With an error code the removal reports failure instead of throwing out of the teardown.
    std::error_code ignored;
    fs::remove_all(directory_, ignored);
  }
  std::string write(const std::string& name, const Bytes& data) {
    const std::string path = (directory_ / name).string();
    stitch_test::write_file(path, data);
    return path;
  }
  fs::path directory_;
};

Bytes plain_mp4() { return stitch_test::read_file((kMediaDir / "pano_640x320.mp4").string()); }

TEST_F(IsSphericalVideo, TableOfFiles) {
  const Bytes sphere = stitch_test::spherical_uuid_box(stitch_test::spherical_xml());
  const Bytes ftyp = mp4_box("ftyp", stitch_test::text_bytes("isom\0\0\2\0"));
  const Bytes trak = mp4_box("trak", concat({mp4_box("tkhd", Bytes(84, 0)), sphere}));
  // The two moov rows hold the same boxes and differ only in order: the trak is found when it
  // comes first and missed behind udta. The plain MP4 row shows that the 1 in the first row comes
  // from the added box. In the last row the box header still promises the 40 bytes that were cut
  // off.
  const std::vector<std::tuple<const char*, Bytes, int>> cases = {
      {"video trak of a real MP4", stitch_test::add_to_first_trak(plain_mp4(), sphere), 1},
      {"top level", concat({ftyp, sphere, mp4_box("mdat", Bytes(20, 0))}), 1},
      {"moov holds udta before the trak",
       concat({ftyp, mp4_box("moov", concat({mp4_box("udta", Bytes(4, 0)), trak}))}), 0},
      {"moov holds the trak before udta",
       concat({ftyp, mp4_box("moov", concat({trak, mp4_box("udta", Bytes(4, 0))}))}), 1},
      {"says false",
       stitch_test::add_to_first_trak(
           plain_mp4(), stitch_test::spherical_uuid_box(stitch_test::spherical_xml("false"))),
       0},
      {"malformed XML", concat({ftyp, stitch_test::spherical_uuid_box("<a><b>true</a")}), 0},
      {"empty document", concat({ftyp, stitch_test::spherical_uuid_box("")}), 0},
      {"plain MP4", plain_mp4(), 0},
      {"JPEG", stitch_test::read_file((kMediaDir / "pano_800x400.jpg").string()), 0},
      {"uuid box cut by the end of the file", Bytes(sphere.begin(), sphere.end() - 40), 0},
  };
  for (const auto& [name, file, expected] : cases) {
    // Every case goes by the same .mp4 name, the JPEG too, so the answer has to come from the
    // content.
    EXPECT_EQ(stitch::is_spherical_video(write("case.mp4", file).c_str()), expected) << name;
  }
  EXPECT_EQ(stitch::is_spherical_video(nullptr), 0);
  EXPECT_EQ(stitch::is_spherical_video((directory_ / "missing.mp4").c_str()), 0);
}

// ffprobe reads the same box: the file built here is what players take for
// a version-1 spherical video.
TEST_F(IsSphericalVideo, AgreesWithFfprobe) {
  const std::string path =
      write("sphere.mp4",
            stitch_test::add_to_first_trak(
                plain_mp4(), stitch_test::spherical_uuid_box(stitch_test::spherical_xml())));
  // Starts as a failure, so a status that is never filled in cannot pass for success.
  int status = -1;
  // ffprobe prints its report on standard error, hence the redirection.
  const std::string output =
      testing_support::command_output("ffprobe -hide_banner '" + path + "' 2>&1", &status);
  ASSERT_EQ(status, 0) << output;
  EXPECT_NE(output.find("equirectangular"), std::string::npos) << output;
  EXPECT_EQ(stitch::is_spherical_video(path.c_str()), 1);
}

}  // namespace
