/*
 * Checks how the temporary, data and application folders follow from the environment, and how
 * folders are made. Tests that depend on a variable set it first through ScopedEnv.
 */
#include "platform/paths.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "support/scoped_env.h"

namespace {

using testing_support::ScopedEnv;

TEST(Paths, TempDirectoryFollowsTmpdirAndEndsWithASlash) {
  QTemporaryDir dir;
  ScopedEnv tmpdir("TMPDIR", QFile::encodeName(dir.path()));
  EXPECT_EQ(platform::TempDirectory(), dir.path() + "/");
}

TEST(Paths, DefaultAppFolderReplacesTempOrFallsBackToTheDataLocation) {
  ScopedEnv data("XDG_DATA_HOME", "/home/u/.data");
  struct Case {
    QString temp;
    QString expected;
  };
  // Each "Temp" in the path gives way to the application's name. Without one, the result is the
  // data folder plus the name and a slash, so /tmp/ leads to a place under /home/u/.data/.
  const Case cases[] = {
      {"/home/u/AppData/Local/Temp/", "/home/u/AppData/Local/Torvex360 Player/"},
      {"/x/Temp/y/Temp/", "/x/Torvex360 Player/y/Torvex360 Player/"},  // every occurrence
      {"/x/temp/", "/home/u/.data/Torvex360 Player/"},  // case-sensitive
      {"/tmp/", "/home/u/.data/Torvex360 Player/"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(platform::DefaultAppFolder(c.temp, "Torvex360 Player"), c.expected) << c.temp.toStdString();
}

TEST(Paths, UserDataDirectoryIgnoresARelativeXdgValue) {
  ScopedEnv data("XDG_DATA_HOME", "relative/path");
  // The XDG rules accept only absolute paths, so a relative value counts as unset and the default
  // below the home folder applies.
  EXPECT_EQ(platform::UserDataDirectory(), QDir::homePath() + "/.local/share/");
}

TEST(Paths, CreateFolderMakesParents) {
  QTemporaryDir dir;
  QString nested = dir.filePath("a/b/c/");
  EXPECT_TRUE(platform::CreateFolder(nested));
  EXPECT_TRUE(QDir(nested).exists());
  EXPECT_TRUE(platform::CreateFolder(nested)) << "existing folder";
  EXPECT_FALSE(platform::CreateFolder(""));
}

}  // namespace
