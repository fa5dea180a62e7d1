// Outputs written under a temporary name and renamed into place: complete
// or absent, and never over a file that is already there or appears
// meanwhile.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "stitch/partial_output_file.h"
#include "support/file_bytes.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Bytes;
using testing_support::read_bytes;
using testing_support::write_bytes;

// Every test gets a folder named after the process and the test, emptied before use, so the
// directory listing shows only what the test itself and the class under test have created.
class PartialOutput : public testing::Test {
 protected:
  void SetUp() override {
    const auto* test = testing::UnitTest::GetInstance()->current_test_info();
    folder_ = fs::path(testing::TempDir()) /
              ("partial-output-" + std::to_string(::getpid()) + "-" + test->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }
  std::string path(const std::string& name) const { return (folder_ / name).string(); }
  // Hidden files are listed too, which is how the temporary file becomes visible. The order of a
  // directory listing is unspecified, so the tests look at names only when one entry is expected
  // and otherwise just count.
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_)) names.push_back(entry.path().filename());
    return names;
  }
  fs::path folder_;
};

bool write_text(std::FILE* file, const std::string& text) {
  return std::fwrite(text.data(), 1, text.size(), file) == text.size();
}

TEST_F(PartialOutput, AppearsUnderItsNameOnlyWhenCommitted) {
  const std::string final_path = path("out.jpg");
  stitch::PartialOutputFile output;
  ASSERT_TRUE(output.create(final_path));
  ASSERT_TRUE(write_text(output.file(), "panorama"));
  EXPECT_FALSE(fs::exists(final_path)) << "not before the commit";
  ASSERT_EQ(entries().size(), 1u) << "one hidden temporary file";
  // The temporary file lies in the same folder as the final one, so moving it into place does not
  // cross file systems.
  EXPECT_EQ(entries()[0].rfind(".out.jpg.part-", 0), 0u) << entries()[0];
  ASSERT_TRUE(output.commit());
  // The text went through a buffered stream, so reading it back complete shows that commit() had
  // written out the buffer.
  const Bytes written = read_bytes(final_path);
  EXPECT_EQ(std::string(written.begin(), written.end()), "panorama");
  EXPECT_EQ(entries(), std::vector<std::string>{"out.jpg"});
}

TEST_F(PartialOutput, AFileThatAppearsMeanwhileIsNeverReplaced) {
  const std::string final_path = path("out.mp4");
  stitch::PartialOutputFile output;
  ASSERT_TRUE(output.create(final_path));
  ASSERT_TRUE(write_text(output.file(), "ours"));
  // The name was free when create() ran, so only commit() can notice this file. A plain POSIX
  // rename would replace it without an error.
  write_bytes(final_path, Bytes{'t', 'h', 'e', 'i', 'r', 's'});
  EXPECT_FALSE(output.commit());
  const Bytes kept = read_bytes(final_path);
  EXPECT_EQ(std::string(kept.begin(), kept.end()), "theirs");
  EXPECT_EQ(entries(), std::vector<std::string>{"out.mp4"}) << "our temporary file is gone";
}

TEST_F(PartialOutput, ATakenNameIsRefusedAtOnce) {
  write_bytes(path("file.jpg"), Bytes{'x'});
  fs::create_directory(path("folder.jpg"));
  // The link's target does not exist, so a check that follows links would take the name for free.
  // The link itself has to count as taken.
  fs::create_symlink(path("nowhere"), path("dangling.jpg"));
  for (const char* name : {"file.jpg", "folder.jpg", "dangling.jpg"}) {
    SCOPED_TRACE(name);
    stitch::PartialOutputFile output;
    EXPECT_FALSE(output.create(path(name)));
    EXPECT_EQ(output.file(), nullptr);
  }
  EXPECT_EQ(read_bytes(path("file.jpg")), Bytes{'x'});
  EXPECT_EQ(entries().size(), 3u) << "no temporary file left";
}

TEST_F(PartialOutput, AnUncommittedFileLeavesNothing) {
  {
    stitch::PartialOutputFile output;
    ASSERT_TRUE(output.create(path("out.jpg")));
    ASSERT_TRUE(write_text(output.file(), "half"));
  }
  // Leaving the block destroyed the object without a commit, and its destructor has to remove the
  // half-written file.
  EXPECT_TRUE(entries().empty());
  stitch::PartialOutputFile nowhere;
  EXPECT_FALSE(nowhere.create(path("missing-folder/out.jpg")));
  // After a failed create() there is no file to move, and commit() must report failure.
  EXPECT_FALSE(nowhere.commit());
}

}  // namespace
