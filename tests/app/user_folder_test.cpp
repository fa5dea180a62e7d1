/*
 * Checks how ResolveUserFolder turns a temporary path into the player's data folder. A settings
 * file in that path decides the folder if it is a regular file; otherwise the folder is derived
 * from the path or, failing that, from the user data location. Each test builds its own temporary
 * directories.
 */
#include "app/user_folder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

void WriteUtf16(const QString& path, const QString& text) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  for (QChar unit : text) {
    // Low byte first and no byte order mark: 'q' (0x0071) is written as 71 00.
    char bytes[2] = {static_cast<char>(unit.unicode() & 0xFF), static_cast<char>(unit.unicode() >> 8)};
    file.write(bytes, 2);
  }
}

TEST(UserFolder, WithoutSettingsTheTempFolderNamedTempIsReplacedAndCreated) {
  QTemporaryDir root;
  QString temp = root.path() + "/AppData/Local/Temp/";
  ASSERT_TRUE(QDir().mkpath(temp));
  QString folder = ResolveUserFolder(temp);
  EXPECT_EQ(folder, root.path() + "/AppData/Local/Torvex360 Player/");
  EXPECT_TRUE(QDir(folder).exists());
}

TEST(UserFolder, ATempPathWithoutTempUsesTheUserDataLocation) {
  QTemporaryDir root, data;
  qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
  QString folder = ResolveUserFolder(root.path() + "/");
  qunsetenv("XDG_DATA_HOME");
  EXPECT_EQ(folder, data.path() + "/Torvex360 Player/");
  EXPECT_TRUE(QDir(folder).exists());
}

TEST(UserFolder, TheSettingsFileGivesUpTo256Units) {
  QTemporaryDir temp;
  // Exactly 256 units, the longest text the test expects back whole. It comes back unchanged, with
  // no slash appended.
  QString exact(256, u'q');
  exact[0] = u'/';
  WriteUtf16(temp.filePath("playerglobal.ini"), exact);
  EXPECT_EQ(ResolveUserFolder(temp.path() + "/"), exact);
}

TEST(UserFolder, ALinkedSettingsFileIsNotRead) {
  QTemporaryDir temp, data;
  WriteUtf16(temp.filePath("planted.ini"), "/somewhere/else/");
  // The relative target resolves beside the link, so the link does lead to a readable file and is
  // passed over only for being a link.
  ASSERT_EQ(::symlink("planted.ini", QFile::encodeName(temp.filePath("playerglobal.ini")).constData()), 0);
  qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
  QString folder = ResolveUserFolder(temp.path() + "/");
  qunsetenv("XDG_DATA_HOME");
  EXPECT_EQ(folder, data.path() + "/Torvex360 Player/");
}

}  // namespace
