/*
 * Checks how the output folder setting is loaded, saved and defaulted, with a new temporary
 * directory in each test so that no saved file carries over. Saving is verified from both sides:
 * the raw bytes in the file, then a load of the same setting. With nothing saved, loading derives
 * a folder from the temp path and creates it, and gives an empty string when that fails.
 */
#include "converter/output_directory_setting.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QByteArray ReadAll(const QString& path) {
  QFile file(path);
  // The marker has 9 bytes, an odd count, so an unreadable file cannot pass for UTF-16 text of any
  // length.
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

TEST(OutputDirectorySettingTest, WithoutAFileEveryTempIsReplacedAndTheFolderMade) {
  QTemporaryDir root;
  const QString temp = root.path() + "/Temp/x/Temp/";
  ASSERT_TRUE(QDir().mkpath(temp));
  const QString expected =
      root.path() + "/Nivaro Converter and Player/x/Nivaro Converter and Player/";
  EXPECT_EQ(LoadOutputDirectory(temp).toStdString(), expected.toStdString());
  EXPECT_TRUE(QDir(expected).exists());
}

TEST(OutputDirectorySettingTest, SavedDirectoryIsReadBackAsRawUtf16) {
  QTemporaryDir root;
  const QString temp = root.path() + u'/';
  const QString chosen = QString::fromUtf8("/srv/Panoramen/Übersee/");
  ASSERT_TRUE(SaveOutputDirectory(temp, chosen));
  const QByteArray bytes = ReadAll(OutputDirectorySettingPath(temp));
  EXPECT_EQ(bytes.size(), 2 * chosen.size()) << "no byte-order mark, no terminator";
  // The explicit 4 keeps the zero bytes; without it the array would end after "/".
  EXPECT_EQ(bytes.left(4), QByteArray("/\0s\0", 4)) << "little-endian units";
  EXPECT_EQ(LoadOutputDirectory(temp), chosen);
}

TEST(OutputDirectorySettingTest, AnEmptyDirectoryIsNotSaved) {
  QTemporaryDir root;
  const QString temp = root.path() + u'/';
  EXPECT_FALSE(SaveOutputDirectory(temp, QString()));
  EXPECT_FALSE(QFile::exists(OutputDirectorySettingPath(temp)));
}

TEST(OutputDirectorySettingTest, AnUncreatableDefaultGivesAnEmptyDirectory) {
  QTemporaryDir root;
  // "Temp" lies under a plain file, so the default folder cannot be made.
  QFile blocker(root.path() + "/file");
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  const QString temp = root.path() + "/file/Temp/";
  EXPECT_TRUE(LoadOutputDirectory(temp).isEmpty());
}

}  // namespace
