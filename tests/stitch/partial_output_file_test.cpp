// Outputs written under a temporary name and renamed into place: complete
// or absent, and never over a file that is already there or appears
// meanwhile.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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

class PartialOutput : public testing::Test {
 protected:
  void SetUp() override {
    const auto* test = testing::UnitTest::GetInstance()->current_test_info();
    // The process id and the test name keep tests that run in parallel out of each other's
    // folders. Ids are reused, so a folder left by an earlier run is removed first.
    folder_ = fs::path(testing::TempDir()) /
              ("partial-output-" + std::to_string(::getpid()) + "-" + test->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }
  std::string path(const std::string& name) const { return (folder_ / name).string(); }
  // Hidden names are included, which the temporary files need. The order is unspecified, so tests
  // with several entries sort the list or look at its size.
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_)) names.push_back(entry.path().filename());
    return names;
  }
  fs::path folder_;
};

// A short write counts as failure. Success may still leave the text in the stream's buffer, so
// contents are compared after the commit.
bool write_text(std::FILE* file, const std::string& text) {
  return std::fwrite(text.data(), 1, text.size(), file) == text.size();
}

TEST_F(PartialOutput, AppearsUnderItsNameOnlyWhenCommitted) {
  const std::string final_path = path("out.jpg");
  stitch::PartialOutputFile output;
  ASSERT_TRUE(output.create(final_path));
  ASSERT_TRUE(write_text(output.file(), "panorama"));
  EXPECT_FALSE(fs::exists(final_path)) << "not before the commit";
  // Has to stop the test on failure, since the next line reads the first entry.
  ASSERT_EQ(entries().size(), 1u) << "one hidden temporary file";
  // rfind with position 0 matches at the start alone, so this is a prefix test; what follows the
  // mark is left open.
  EXPECT_EQ(entries()[0].rfind(".out.jpg.part-", 0), 0u) << entries()[0];
  ASSERT_TRUE(output.commit());
  const Bytes written = read_bytes(final_path);
  EXPECT_EQ(std::string(written.begin(), written.end()), "panorama");
  EXPECT_EQ(entries(), std::vector<std::string>{"out.jpg"});
}

TEST_F(PartialOutput, AFileThatAppearsMeanwhileIsNeverReplaced) {
  const std::string final_path = path("out.mp4");
  stitch::PartialOutputFile output;
  ASSERT_TRUE(output.create(final_path));
  ASSERT_TRUE(write_text(output.file(), "ours"));
  // Written after create has succeeded, so the check for a taken name at that point cannot catch
  // it: commit itself has to refuse.
  write_bytes(final_path, Bytes{'t', 'h', 'e', 'i', 'r', 's'});
  EXPECT_FALSE(output.commit());
  const Bytes kept = read_bytes(final_path);
  EXPECT_EQ(std::string(kept.begin(), kept.end()), "theirs");
  // The output object is still alive here, so the failed commit has removed the temporary file,
  // not the destructor.
  EXPECT_EQ(entries(), std::vector<std::string>{"out.mp4"}) << "our temporary file is gone";
}

TEST_F(PartialOutput, ATakenNameIsRefusedAtOnce) {
  write_bytes(path("file.jpg"), Bytes{'x'});
  fs::create_directory(path("folder.jpg"));
  // The target does not exist, so a check that follows links would call this name free although
  // the link occupies it.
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
    // The inner block ends the object's life before the folder is listed: the destructor does the
    // removal.
    stitch::PartialOutputFile output;
    ASSERT_TRUE(output.create(path("out.jpg")));
    ASSERT_TRUE(write_text(output.file(), "half"));
  }
  EXPECT_TRUE(entries().empty());
  stitch::PartialOutputFile nowhere;
  EXPECT_FALSE(nowhere.create(path("missing-folder/out.jpg")));
  // A commit after a failed create has to report failure too.
  EXPECT_FALSE(nowhere.commit());
}

TEST(PartialOutputName, TellsTheFinalNameAndTheWriter) {
  struct Case {
    const char* file_name;
    const char* final_name;  // nullptr: not a temporary file's name
    unsigned long writer;
  };
  // A valid name is a dot, the final name, the mark, the writer's id, a dash and a second number,
  // with nothing after it. In the second case the first mark would give the name x and writer 1;
  // the last one gives x.part-1-2.jpg and 7. Signs, empty numbers and ids too large for the type
  // are refused.
  const Case cases[] = {
      {".a_Nivaro360_0.mp4.part-4242-0", "a_Nivaro360_0.mp4", 4242},
      {".x.part-1-2.jpg.part-7-13", "x.part-1-2.jpg", 7},  // the last mark counts
      {"a.mp4.part-4242-0", nullptr, 0},                   // not hidden: a user's file
      {"..part-4242-0", nullptr, 0},                       // no final name
      {".a.mp4.part-4242", nullptr, 0},
      {".a.mp4.part--0", nullptr, 0},
      {".a.mp4.part-4242-0.mp4", nullptr, 0},
      {".a.mp4.part-+4242-0", nullptr, 0},
      {".a.mp4.part-99999999999999999999999-0", nullptr, 0},
      {".a.mp4.lock", nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file_name);
    const auto parsed = stitch::parse_partial_output_name(c.file_name);
    // Stops the test on a mismatch, so a null final_name is not compared as a string below.
    ASSERT_EQ(parsed.has_value(), c.final_name != nullptr);
    if (!parsed) continue;
    EXPECT_EQ(parsed->final_name, c.final_name);
    EXPECT_EQ(parsed->writer, c.writer);
  }
}

// The id of a process that has ended.
unsigned long ended_process() {
  const pid_t child = fork();
  // _exit skips the exit handlers and stream buffers copied from the test process, which would
  // otherwise run or be written twice.
  if (child == 0) _exit(0);
  int status = 0;
  // Until it is waited for, an ended child stays in the process table and its id still looks
  // alive.
  waitpid(child, &status, 0);
  return static_cast<unsigned long>(child);
}

TEST_F(PartialOutput, WhatADeadWriterLeftIsRemovedWhenItsNameIsFree) {
  const std::string dead = std::to_string(ended_process());
  const std::string alive = std::to_string(::getpid());
  const std::vector<std::string> kept = {
      ".b.mp4.part-" + alive + "-0",  // still being written
      ".c.mp4.part-" + dead + "-0",   // its name held elsewhere
      "d.mp4.part-" + dead + "-0",    // a user's file
      "a.mp4",
  };
  for (const std::string& name : kept) write_bytes(path(name), Bytes{1});
  // The one entry that has to go. It is removed although a.mp4 exists: whether the name is free is
  // decided by the callback, not by the folder.
  write_bytes(path(".a.mp4.part-" + dead + "-0"), Bytes(4096, 7));
  fs::create_directory(path(".e.mp4.part-" + dead + "-0"));  // not a file
  std::vector<std::string> asked;
  // The callback gets the final path and does the deletion by calling remove, so it can hold the
  // name while the file goes. Returning false without that call, as for c.mp4, leaves the
  // temporary file in place.
  stitch::remove_abandoned_partial_outputs(
      folder_.string(), [&](const std::string& final_path, const std::function<void()>& remove) {
        asked.push_back(final_path);
        if (final_path == path("c.mp4")) return false;
        remove();
        return true;
      });
  std::vector<std::string> left = entries();
  std::sort(left.begin(), left.end());
  std::vector<std::string> expected = kept;
  expected.push_back(".e.mp4.part-" + dead + "-0");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(left, expected);
  std::sort(asked.begin(), asked.end());
  // The folder named like a leftover is missing here as well: it is passed over before the
  // callback is asked.
  EXPECT_EQ(asked, (std::vector<std::string>{path("a.mp4"), path("c.mp4")}))
      << "only names whose writer is gone are looked at";
}

}  // namespace
