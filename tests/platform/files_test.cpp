// The platform core's files: questions about paths, reading regular files
// only, exclusive creation, and the rename that never replaces.
#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/file_bytes.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Bytes;
using testing_support::read_text;
using testing_support::write_bytes;

// Gives each test a fresh folder with one of each kind of path: a four-byte file, a folder, a link
// to nothing, a link to the file and a FIFO. The process id and the test's name keep parallel runs
// apart.
class Files : public testing::Test {
 protected:
  void SetUp() override {
    const auto* test = testing::UnitTest::GetInstance()->current_test_info();
    folder_ = fs::path(testing::TempDir()) /
              ("platform-files-" + std::to_string(::getpid()) + "-" + test->name());
    // Leftovers of a run that died before TearDown would make create_symlink throw, because the
    // link names would already be taken.
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    write_bytes(path("file"), Bytes{'a', 'b', 'c', 'd'});
    fs::create_directory(path("folder"));
    // No test may create "nowhere": CreateOnlyWhatIsNotThere looks for it to learn whether a file
    // was made through the link.
    fs::create_symlink(path("nowhere"), path("dangling"));
    fs::create_symlink(path("file"), path("link"));
    ::mkfifo(path("fifo").c_str(), 0600);
  }
  void TearDown() override { fs::remove_all(folder_); }
  std::string path(const std::string& name) const { return (folder_ / name).string(); }
  fs::path folder_;
};

TEST_F(Files, AnswerQuestionsAboutPaths) {
  struct Case {
    const char* name;
    bool exists;
    bool folder;
  };
  // A dangling link exists, since the question is about the name itself and not about what it
  // points to.
  for (const Case& c : {Case{"file", true, false}, Case{"folder", true, true},
                        Case{"dangling", true, false}, Case{"link", true, false},
                        Case{"fifo", true, false}, Case{"missing", false, false}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(platform::PathExists(path(c.name)), c.exists);
    EXPECT_EQ(platform::IsFolder(path(c.name)), c.folder);
  }
  // What counts is the file reached, not the spelling: the link and the detour through folder/..
  // both lead to "file". A missing path is not even the same as itself, for there is no file to
  // compare.
  EXPECT_TRUE(platform::SameFile(path("file"), path("link")));
  EXPECT_TRUE(platform::SameFile(path("file"), path("folder/../file")));
  EXPECT_FALSE(platform::SameFile(path("file"), path("folder")));
  EXPECT_FALSE(platform::SameFile(path("missing"), path("missing")));
}

TEST_F(Files, RemoveAFileOrSayWhyNot) {
  // Starts at -1 so that the 0 after a success shows that RemoveFile wrote it.
  int error = -1;
  EXPECT_TRUE(platform::RemoveFile(path("dangling"), &error));
  EXPECT_EQ(error, 0);
  EXPECT_FALSE(platform::PathExists(path("dangling")));
  EXPECT_FALSE(platform::RemoveFile(path("missing"), &error));
  EXPECT_EQ(error, ENOENT);
  EXPECT_FALSE(platform::RemoveFile(path("folder"), &error));
  EXPECT_TRUE(platform::IsFolder(path("folder")));
}

// ReadProblem as an unprivileged user sees it: root reads anything, so a
// root test asks from a child that has given up its rights.
std::string ReadProblemWithoutPrivileges(const std::string& path) {
  if (::geteuid() != 0) return platform::ReadProblem(path);
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) return "pipe failed";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipeEnds[0]);
    const uid_t nobody = 65534;
    // The group has to go first: once the user id is dropped, the process may no longer change its
    // group. Setting the real, effective and saved ids together leaves no root id to return to.
    std::string answer = ::setresgid(nobody, nobody, nobody) == 0 &&
                                 ::setresuid(nobody, nobody, nobody) == 0
                             ? platform::ReadProblem(path)
                             : "could not drop privileges";
    // _exit ends the child at once. A return or a plain exit would let the forked copy go on with
    // the remaining tests or flush output buffers it shares with the parent.
    if (::write(pipeEnds[1], answer.data(), answer.size()) < 0) ::_exit(2);
    ::_exit(0);
  }
  ::close(pipeEnds[1]);
  std::string answer;
  char buffer[256];
  // read gives 0 only when every write end is closed, so the parent must have closed its own
  // first; the child's goes when it exits. Reading before waitpid also means that the child cannot
  // get stuck on a full pipe.
  for (ssize_t got; (got = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;) answer.append(buffer, got);
  ::close(pipeEnds[0]);
  ::waitpid(child, nullptr, 0);
  return answer;
}

TEST_F(Files, ReadProblemsInTheSystemsWords) {
  struct Case {
    const char* name;
    const char* problem;
  };
  // An empty answer means that the file can be read. "file/below" fails because a regular file
  // stands where a folder is needed.
  for (const Case& c : {Case{"file", ""}, Case{"link", ""}, Case{"missing", "No such file or directory"},
                        Case{"dangling", "No such file or directory"},
                        Case{"folder", "Is a directory"}, Case{"fifo", "Not a regular file"},
                        Case{"file/below", "Not a directory"}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(platform::ReadProblem(path(c.name)), c.problem);
  }
  write_bytes(path("locked"), Bytes{'x'});
  ::chmod(path("locked").c_str(), 0);
  // The folder itself must be open to the unprivileged user.
  ::chmod(folder_.c_str(), 0755);
  EXPECT_EQ(ReadProblemWithoutPrivileges(path("locked")), "Permission denied");
  // The counter-check: with the same dropped rights this file can be read, so the refusal above
  // comes from the mode of "locked" and not from the folder or the helper.
  EXPECT_EQ(ReadProblemWithoutPrivileges(path("file")), "");
}

TEST_F(Files, ReadOnlyRegularFiles) {
  // A link is followed here, and the file it leads to decides whether opening succeeds.
  const platform::ReadOnlyFile file(path("link").c_str());
  ASSERT_TRUE(file.ok());
  EXPECT_EQ(file.size(), 4u);
  char two[2] = {};
  // Offset 2 plus 2 bytes ends at 4, exactly the size, so this is the last pair that fits. Offset
  // 3 plus 2 would end at 5 and is refused outright instead of giving one byte.
  ASSERT_TRUE(file.ReadAt(2, two, 2));
  EXPECT_EQ(std::string(two, 2), "cd");
  EXPECT_FALSE(file.ReadAt(3, two, 2)) << "past the end";
  EXPECT_FALSE(file.ReadAt(5, two, 0)) << "an offset past the end";
  // A FIFO would block a reader forever; folders and missing files are no
  // files to read.
  for (const char* name : {"fifo", "folder", "missing", "dangling"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(platform::ReadOnlyFile(path(name).c_str()).ok());
    EXPECT_EQ(platform::OpenRegularFileForReading(path(name).c_str()), nullptr);
  }
  EXPECT_FALSE(platform::ReadOnlyFile(nullptr).ok());
  std::FILE* stream = platform::OpenRegularFileForReading(path("file").c_str());
  ASSERT_NE(stream, nullptr);
  // Zero-filled and longer than the file, so the four bytes read are followed by a NUL and can be
  // compared as a C string. Asking for 8 and getting 4 also shows where the stream ends.
  char all[8] = {};
  EXPECT_EQ(std::fread(all, 1, sizeof all, stream), 4u);
  EXPECT_EQ(std::string(all), "abcd");
  std::fclose(stream);
}

TEST_F(Files, CreateOnlyWhatIsNotThere) {
  struct Case {
    const char* name;
    platform::CreateResult expected;
  };
  // kExists stands for any name already taken, be it a file, a folder or a dangling link. kFailed
  // is for other trouble, here a parent folder that is missing.
  for (const Case& c : {Case{"new", platform::CreateResult::kCreated},
                        Case{"file", platform::CreateResult::kExists},
                        Case{"dangling", platform::CreateResult::kExists},
                        Case{"folder", platform::CreateResult::kExists},
                        Case{"missing/new", platform::CreateResult::kFailed}}) {
    SCOPED_TRACE(c.name);
    std::FILE* file = nullptr;
    EXPECT_EQ(platform::CreateNewFile(path(c.name), &file), c.expected);
    // A stream is handed out only together with kCreated, and the caller then has to close it.
    EXPECT_EQ(file != nullptr, c.expected == platform::CreateResult::kCreated);
    if (file != nullptr) {
      EXPECT_EQ(std::fputs("new", file), 1);
      EXPECT_TRUE(platform::SyncFile(file));
      std::fclose(file);
    }
  }
  EXPECT_EQ(read_text(path("new")), "new");
  EXPECT_EQ(read_text(path("file")), "abcd");
  EXPECT_FALSE(platform::PathExists(path("nowhere"))) << "no file made through the link";
}

TEST_F(Files, RenameNeverReplaces) {
  write_bytes(path("ours"), Bytes{'o'});
  // A plain rename would silently replace the target, so the result and the target's untouched
  // content are both checked.
  EXPECT_EQ(platform::RenameWithoutReplacing(path("ours"), path("file")),
            platform::RenameResult::kTargetExists);
  EXPECT_EQ(read_text(path("file")), "abcd");
  EXPECT_EQ(platform::RenameWithoutReplacing(path("ours"), path("dangling")),
            platform::RenameResult::kTargetExists);
  EXPECT_EQ(read_text(path("ours")), "o") << "the source stays when refused";
  EXPECT_EQ(platform::RenameWithoutReplacing(path("ours"), path("placed")),
            platform::RenameResult::kRenamed);
  EXPECT_EQ(read_text(path("placed")), "o");
  EXPECT_FALSE(platform::PathExists(path("ours")));
  // The target name is free here; it is the missing source that makes this kFailed and not
  // kTargetExists.
  EXPECT_EQ(platform::RenameWithoutReplacing(path("missing"), path("other")),
            platform::RenameResult::kFailed);
}

}  // namespace
