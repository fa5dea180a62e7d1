/*
 * Checks how a converted video or photo gets its output name, and how that name is held while a
 * converter works. The naming tests put files, folders or links in a temporary directory, ask for
 * a path and compare it with the expected text, for QString names and for raw bytes. The
 * reservation tests build on the same fixture and look at the hidden ".lock" and ".part-" entries
 * beside the output name. A reservation lasts as long as its object, so the point where one is
 * destroyed is part of what these tests check.
 */
#include "converter/output_naming_qt.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>

#include "converter/output_reservation.h"
#include "platform/text_encoding.h"

namespace {

class OutputNamingTest : public ::testing::Test {
 protected:
  // The slash must be there: names are appended directly, and Build strips exactly this prefix.
  QString Folder() const { return directory.path() + u'/'; }
  // A failed ASSERT leaves only this helper; the calling test is marked failed but runs on.
  void Touch(const QString& name) const {
    QFile file(Folder() + name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << name.toStdString();
  }
  // A path that does not begin with the folder comes back marked "outside: ", so it matches no
  // expected name and the failure shows it whole.
  std::string Build(const QString& name, OutputKind kind) const {
    const QString path = BuildOutputPath(Folder(), name, kind);
    return path.startsWith(Folder()) ? path.mid(Folder().size()).toStdString()
                                     : "outside: " + path.toStdString();
  }
  QTemporaryDir directory;
};

// The texts are plain bytes: one test decodes source as UTF-8, the other passes it on undecoded.
struct NamingCase {
  const char* source;
  OutputKind kind;
  const char* expected;
};

TEST_F(OutputNamingTest, NamesFollowTheExtensionTextReplacement) {
  // The extension's text is replaced wherever it occurs in the name, not just at the end:
  // "mov_a.mov" becomes "mp4_a.mp4", and "_Nivaro360_0" then goes in before the final ".mp4".
  const NamingCase cases[] = {
      {"a.mp4", OutputKind::kVideo, "a_Nivaro360_0.mp4"},
      {"clip.MP4", OutputKind::kVideo, "clip_Nivaro360_0.mp4"},
      {"mov_a.mov", OutputKind::kVideo, "mp4_a_Nivaro360_0.mp4"},
      {"IMG_0001.JPG", OutputKind::kPhoto, "IMG_0001_Nivaro360_0.jpg"},
      {"shot.bmp", OutputKind::kPhoto, "shot_Nivaro360_0.jpg"},
      {"two.dots.jpeg", OutputKind::kPhoto, "two.dots_Nivaro360_0.jpg"},
      {"noextension", OutputKind::kPhoto, "noextension_Nivaro360_0.jpg"},
      {"trailing.", OutputKind::kVideo, "trailing_Nivaro360_0.mp4"},
      {"été 360.MOV", OutputKind::kVideo, "été 360_Nivaro360_0.mp4"},
  };
  for (const NamingCase& c : cases)
    EXPECT_EQ(Build(QString::fromUtf8(c.source), c.kind), c.expected) << c.source;
}

TEST_F(OutputNamingTest, TakenNamesMoveToTheNextNumber) {
  Touch("a_Nivaro360_0.mp4");
  Touch("a_Nivaro360_1.mp4");
  EXPECT_EQ(Build("a.mp4", OutputKind::kVideo), "a_Nivaro360_2.mp4");
  // A folder or a link to nothing takes a name as well as a file does.
  ASSERT_TRUE(QDir(Folder()).mkdir("b_Nivaro360_0.jpg"));
  // A check that follows links would report this name as free, because the target does not exist.
  ASSERT_EQ(::symlink("/nonexistent/target", (Folder() + "b_Nivaro360_1.jpg").toUtf8().constData()),
            0);
  EXPECT_EQ(Build("b.jpg", OutputKind::kPhoto), "b_Nivaro360_2.jpg");
}

TEST_F(OutputNamingTest, ANameWithoutExtensionStillFindsAFreeName) {
  // Taken whole as its own extension, "jpg" would become "jpg" again with no
  // ".jpg" to number, and the search would never move on.
  Touch("jpg_Nivaro360_0.jpg");
  EXPECT_EQ(Build("jpg", OutputKind::kPhoto), "jpg_Nivaro360_1.jpg");
}

// Names as bytes, as nivaro-convert and the reservation pass them: a byte
// that is no UTF-8 (a Latin-1 card) is a character of its own, and part of
// a multi-byte character is no match for the extension text.
TEST_F(OutputNamingTest, ByteNamesAreReadCharacterByCharacter) {
  // A \x escape swallows every hex digit after it, so the character following one in these
  // literals must not be 0-9 or a-f.
  const std::string folder = Folder().toStdString() + "caf\xE9/";
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  // In the second case the extension is the lone byte A9. The A9 inside é stays, the separate one
  // becomes "mp4", giving é + "mp4.mp4" before numbering. In the third the extension is é itself,
  // so the leading lone A9 stays.
  const NamingCase cases[] = {
      {"f\xEAte.MOV", OutputKind::kVideo, "f\xEAte_Nivaro360_0.mp4"},
      {"\xC3\xA9\xA9.\xA9", OutputKind::kVideo, "\xC3\xA9mp4_Nivaro360_0.mp4"},  // é, then a lone byte
      {"\xA9x\xC3\xA9.\xC3\xA9", OutputKind::kPhoto, "\xA9xjpg_Nivaro360_0.jpg"},
  };
  for (const NamingCase& c : cases)
    EXPECT_EQ(BuildOutputPath(folder, c.source, c.kind), folder + c.expected) << c.source;
  // Takes number 0, so the three lookups below must agree on number 1.
  ASSERT_EQ(::mkdir((folder + "f\xEAte_Nivaro360_0.mp4").c_str(), 0700), 0);
  EXPECT_EQ(BuildOutputPath(folder, "f\xEAte.mov", OutputKind::kVideo), folder + "f\xEAte_Nivaro360_1.mp4");
  EXPECT_EQ(OutputReservation::Reserve(folder, "/camera/f\xEAte.mov", OutputKind::kVideo).path(),
            folder + "f\xEAte_Nivaro360_1.mp4");
  // The window's text holds the same bytes (U+DC00 + byte) and names the same file.
  EXPECT_EQ(platform::ToUtf8(BuildOutputPath(platform::DecodeFileName(QByteArray::fromStdString(folder)),
                                             platform::DecodeFileName("f\xEAte.mov"), OutputKind::kVideo),
                             nullptr),
            folder + "f\xEAte_Nivaro360_1.mp4");
  std::filesystem::remove_all(folder);  // QTemporaryDir removes by text, which cannot name it
}

TEST_F(OutputNamingTest, AnEmptyDirectoryGivesTheBareName) {
  // No slash is added for an empty folder, which would otherwise turn the name into a path at the
  // root.
  EXPECT_EQ(BuildOutputPath(QString(), "x.mp4", OutputKind::kVideo).toStdString(),
            "x_Nivaro360_0.mp4");
}

}  // namespace

namespace {

// Holding a name: what two converters starting at the same moment rely on.
class OutputReservationTest : public OutputNamingTest {
 protected:
  std::string Dir() const { return Folder().toStdString(); }
  // The source's own folder plays no part in the result: the reserved path lies in Dir().
  OutputReservation Reserve(const char* source) const {
    return OutputReservation::Reserve(Dir(), std::string("/camera/") + source, OutputKind::kVideo);
  }
  // Follows links, so a link whose target is missing counts as absent here.
  bool Exists(const std::string& name) const { return QFileInfo::exists(Folder() + QString::fromStdString(name)); }
};

TEST_F(OutputReservationTest, AHeldNameIsPassedOverUntilItIsLetGo) {
  // Held in an optional so that reset() can release it while second is still alive.
  std::optional<OutputReservation> first(Reserve("a.mp4"));
  const OutputReservation second = Reserve("a.mp4");
  EXPECT_EQ(first->path(), Dir() + "a_Nivaro360_0.mp4");
  EXPECT_EQ(second.path(), Dir() + "a_Nivaro360_1.mp4");
  EXPECT_TRUE(first->held() && second.held());
  EXPECT_TRUE(Exists(".a_Nivaro360_0.mp4.lock"));
  first.reset();
  EXPECT_FALSE(Exists(".a_Nivaro360_0.mp4.lock")) << "a released name leaves nothing behind";
  EXPECT_EQ(Reserve("a.mp4").path(), Dir() + "a_Nivaro360_0.mp4") << "nothing was written under it";
}

TEST_F(OutputReservationTest, ALockLeftByADeadConverterIsTakenOverAndCleared) {
  // The file exists but no process has it open, so its presence alone must not count as a hold.
  Touch(".a_Nivaro360_0.mp4.lock");
  {
    const OutputReservation reservation = Reserve("a.mp4");
    EXPECT_EQ(reservation.path(), Dir() + "a_Nivaro360_0.mp4");
    EXPECT_TRUE(reservation.held());
  }
  EXPECT_FALSE(Exists(".a_Nivaro360_0.mp4.lock"));
}

// The id of a process that has ended, as a killed converter's is.
std::string EndedProcess() {
  const pid_t child = fork();
  // _exit skips the exit handlers and buffered output the child inherited from the test process.
  if (child == 0) _exit(0);
  int status = 0;
  // Until it is waited for, an ended child still occupies its process id and could pass for a
  // running one.
  waitpid(child, &status, 0);
  return std::to_string(child);
}

TEST_F(OutputReservationTest, APartialOutputOfADeadConverterIsClearedByTheNextOne) {
  const std::string dead = EndedProcess();
  const std::string alive = std::to_string(::getpid());
  // Must outlive the block below: its hold on b_Nivaro360_0.mp4 is what keeps that name's part
  // from being cleared, although the part carries the dead id.
  const OutputReservation elsewhere = Reserve("b.mp4");  // another converter's job, running
  ASSERT_TRUE(elsewhere.held());
  // What a converter killed while writing leaves: its lock and its part.
  Touch(".a_Nivaro360_0.mp4.lock");
  // A part's name is a dot, the output name, ".part-", the writer's process id and a number. The
  // four parts differ in whether the writer is alive and whether the output name is held.
  Touch(QString::fromStdString(".a_Nivaro360_0.mp4.part-" + dead + "-0"));
  Touch(QString::fromStdString(".other_Nivaro360_3.mp4.part-" + dead + "-1"));
  Touch(QString::fromStdString(".b_Nivaro360_0.mp4.part-" + dead + "-0"));
  Touch(QString::fromStdString(".c_Nivaro360_0.mp4.part-" + alive + "-0"));
  {
    const OutputReservation reservation = Reserve("a.mp4");
    EXPECT_EQ(reservation.path(), Dir() + "a_Nivaro360_0.mp4");
    EXPECT_TRUE(reservation.held());
    EXPECT_FALSE(Exists(".a_Nivaro360_0.mp4.part-" + dead + "-0")) << "the dead one's, under this name";
    EXPECT_FALSE(Exists(".other_Nivaro360_3.mp4.part-" + dead + "-1")) << "the dead one's, another name";
    EXPECT_FALSE(Exists(".other_Nivaro360_3.mp4.lock")) << "clearing leaves no lock of its own";
    EXPECT_TRUE(Exists(".b_Nivaro360_0.mp4.part-" + dead + "-0")) << "its name is held by a running job";
    EXPECT_TRUE(Exists(".c_Nivaro360_0.mp4.part-" + alive + "-0")) << "its writer runs";
  }
  EXPECT_FALSE(Exists(".a_Nivaro360_0.mp4.lock"));
}

TEST_F(OutputReservationTest, ALinkUnderTheLockNameCountsAsAHolder) {
  // Opening the lock name with creation allowed would follow this link and make "elsewhere", so
  // its absence afterwards shows the link was not followed.
  ASSERT_EQ(::symlink((Folder() + "elsewhere").toUtf8().constData(),
                      (Folder() + ".a_Nivaro360_0.mp4.lock").toUtf8().constData()),
            0);
  const OutputReservation reservation = Reserve("a.mp4");
  EXPECT_EQ(reservation.path(), Dir() + "a_Nivaro360_1.mp4");
  EXPECT_FALSE(Exists("elsewhere")) << "nothing is created through the link";
}

TEST_F(OutputReservationTest, WhereNoLockCanBeMadeTheRulesNameComesUnheld) {
  const std::string missing = Dir() + "missing/";
  // A path comes back even when nothing could be locked, so a caller has to ask held() to know
  // whether the name is protected from another converter.
  const OutputReservation reservation =
      OutputReservation::Reserve(missing, "/camera/a.mp4", OutputKind::kVideo);
  EXPECT_EQ(reservation.path(), missing + "a_Nivaro360_0.mp4");
  EXPECT_FALSE(reservation.held());
}

}  // namespace
