/*
 * Checks the reading and writing of a small settings file that holds one string as raw UTF-16LE.
 * The helpers lay down bytes directly, so the reader is tested apart from the writer before later
 * tests use both. A refused file gives no value at all, which differs from the empty string that
 * an empty file gives.
 */
#include "platform/settings_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Puts the low byte first whatever the machine's own order: U+00E9 becomes E9 00. A character
// beyond 16 bits is two QChar units and so takes four bytes.
QByteArray Utf16Le(const QString& text) {
  QByteArray bytes;
  for (QChar unit : text) {
    bytes.append(static_cast<char>(unit.unicode() & 0xFF));
    bytes.append(static_cast<char>(unit.unicode() >> 8));
  }
  return bytes;
}

void WriteRaw(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  // A fatal failure leaves only this helper; the calling test runs on.
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

class SettingsFile : public testing::Test {
 protected:
  QTemporaryDir dir;
  // Needs "dir" to be built already, so it must stay declared after it.
  QString path = dir.filePath("playerglobal.ini");
};

TEST_F(SettingsFile, ReadsRawUtf16UpToTheFirstNulOrTheLimit) {
  struct Case {
    const char* name;
    QByteArray content;
    QString expected;
  };
  // Marked at both ends so that a cut one unit off would show: unit 255 is the last within the
  // limit.
  QString full256(256, u'x');
  full256[0] = u'/';
  full256[255] = u'\u00e9';
  // The limit counts units, not bytes, so 256 units are 512 bytes. "/c" with the extra 'z' is 5
  // bytes: two whole units and a half one, which is dropped.
  const Case cases[] = {
      {"plain path", Utf16Le("/home/u/.local/share/Torvex360 Player/"),
       "/home/u/.local/share/Torvex360 Player/"},
      {"exactly 256 units, no NUL", Utf16Le(full256), full256},
      {"longer than 256 units is cut", Utf16Le(full256 + "tail"), full256},
      {"NUL ends the text", Utf16Le(QString("/a/b") + QChar(0) + "junk"), "/a/b"},
      {"odd trailing byte ignored", Utf16Le("/c") + QByteArray(1, 'z'), "/c"},
      {"non-ASCII", Utf16Le(QString::fromUtf8("/tmp/Ünïcødé 文件/")),
       QString::fromUtf8("/tmp/Ünïcødé 文件/")},
      {"empty file", QByteArray(), QString()},
  };
  for (const Case& c : cases) {
    // Opening with WriteOnly truncates, so nothing of a longer earlier case is left behind.
    WriteRaw(path, c.content);
    auto text = platform::ReadUtf16SettingsFile(path, 256);
    ASSERT_TRUE(text.has_value()) << c.name;
    EXPECT_EQ(*text, c.expected) << c.name;
  }
}

TEST_F(SettingsFile, RefusesWhatIsNotTheUsersOwnRegularFile) {
  EXPECT_FALSE(platform::ReadUtf16SettingsFile(path, 256)) << "missing";

  QString target = dir.filePath("elsewhere.ini");
  WriteRaw(target, Utf16Le("/planted/"));
  // The target is a well-formed file of the user's own, so the link alone can be the reason for
  // the refusal.
  ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(path).constData()), 0);
  EXPECT_FALSE(platform::ReadUtf16SettingsFile(path, 256)) << "symbolic link";
  ::unlink(QFile::encodeName(path).constData());

  ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
  // A plain open for reading would wait here for a writer that never comes.
  EXPECT_FALSE(platform::ReadUtf16SettingsFile(path, 256)) << "FIFO (and no hang)";
  ::unlink(QFile::encodeName(path).constData());

  ASSERT_TRUE(QDir(dir.path()).mkdir("playerglobal.ini"));
  EXPECT_FALSE(platform::ReadUtf16SettingsFile(path, 256)) << "directory";
  QDir(dir.path()).rmdir("playerglobal.ini");
}

TEST_F(SettingsFile, RefusesAFileOwnedBySomeoneElse) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a file away";
  WriteRaw(path, Utf16Le("/foreign/"));
  // Content and kind of file are both acceptable, which leaves the owner as the only reason to
  // refuse.
  ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
  EXPECT_FALSE(platform::ReadUtf16SettingsFile(path, 256));
}

TEST_F(SettingsFile, WriteReplacesAtomicallyAndReadsBack) {
  // Longer than the new value, so an overwrite in place without truncation would leave a visible
  // tail.
  WriteRaw(path, Utf16Le("/old/longer/value/than/the/new/one/"));
  QString value = QString::fromUtf8("/home/u/Vidéos/");
  ASSERT_TRUE(platform::WriteUtf16SettingsFile(path, value));

  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), Utf16Le(value)) << "raw UTF-16LE, no BOM, no terminator";
  EXPECT_EQ(platform::ReadUtf16SettingsFile(path, 256), value);
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1) << "no temporary left";
}

TEST_F(SettingsFile, WriteReplacesALinkInsteadOfWritingThroughIt) {
  QString target = dir.filePath("victim");
  WriteRaw(target, "precious");
  ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(path).constData()), 0);
  ASSERT_TRUE(platform::WriteUtf16SettingsFile(path, "/out/"));
  QFile victim(target);
  ASSERT_TRUE(victim.open(QIODevice::ReadOnly));
  EXPECT_EQ(victim.readAll(), "precious");
  // The name now stands for a regular file, which is also why the read below succeeds where a link
  // would be refused.
  EXPECT_FALSE(QFileInfo(path).isSymLink());
  EXPECT_EQ(platform::ReadUtf16SettingsFile(path, 256), "/out/");
}

TEST_F(SettingsFile, WriteIntoAMissingFolderFails) {
  EXPECT_FALSE(platform::WriteUtf16SettingsFile(dir.filePath("no/such/dir/x.ini"), "/a/"));
}

}  // namespace
