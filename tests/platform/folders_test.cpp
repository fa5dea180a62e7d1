// The Qt-free folders against Qt's own answers, the reference the window's
// paths followed before nivaro-convert shared them.
#include "platform/folders.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include <QDir>
#include <QTemporaryDir>

#include "support/scoped_env.h"

namespace {

using testing_support::ScopedEnv;

// Qt gives folders without a trailing slash and the platform functions give them with one;
// encodeName yields the bytes used on disk.
std::string WithSlash(const QString& path) { return QFile::encodeName(path).toStdString() + "/"; }

TEST(Folders, TempFolderIsQtsCanonicalTemporaryPath) {
  QTemporaryDir dir;
  // The folders must exist, because resolving links and ".." only works on real entries:
  // link/inner comes out as real/inner.
  ASSERT_TRUE(QDir(dir.path()).mkpath("real/inner"));
  const QString link = dir.filePath("link");
  ASSERT_EQ(::symlink(QFile::encodeName(dir.filePath("real")).constData(), QFile::encodeName(link).constData()), 0);
  const QByteArray root = QFile::encodeName(dir.path());
  const QByteArray values[] = {
      root,
      root + "//real/./inner/../",  // repeated separators, "." and ".."
      root + "/link/inner",          // a link on the way is resolved
      root + "/missing",             // names nothing
      "relative/temp",
      "",                            // unset: /tmp
  };
  for (const QByteArray& value : values) {
    // Both sides read TMPDIR when called, so Qt's answer is taken while the override is in force.
    ScopedEnv tmpdir("TMPDIR", value);
    EXPECT_EQ(platform::TempFolder(), WithSlash(QDir::tempPath())) << value.toStdString();
  }
}

TEST(Folders, UserFoldersFollowXdgAndTheHomeFolderAsQtReadsIt) {
  struct Case {
    QByteArray home;
    QByteArray xdg;
  };
  const Case cases[] = {
      {"/home/u", ""},           {"/home//u/./x/../", ""}, {"", ""},
      {"/home/u", "/data//x/"},  {"/home/u", "relative"},
  };
  for (const Case& c : cases) {
    ScopedEnv home("HOME", c.home);
    ScopedEnv data("XDG_DATA_HOME", c.xdg);
    ScopedEnv config("XDG_CONFIG_HOME", c.xdg);
    // A relative XDG value counts as unset, so "relative" falls back to the home folder, while
    // "/data//x/" is cleaned to "/data/x" and ends up as "/data/x/".
    const QString base = c.xdg.startsWith('/') ? QString::fromUtf8(c.xdg) : QString();
    const auto expected = [&](const char* fallback) {
      // Cleaning comes after joining because an empty HOME makes Qt answer "/", and "/" +
      // "/.config" would otherwise keep a double slash.
      return WithSlash(QDir::cleanPath(base.isEmpty() ? QDir::homePath() + fallback : base));
    };
    EXPECT_EQ(platform::UserDataFolder(), expected("/.local/share")) << c.home.toStdString();
    EXPECT_EQ(platform::UserConfigFolder(), expected("/.config")) << c.home.toStdString();
  }
}

TEST(Folders, AppFolderAndMakeFolderKeepBytesThatAreNotUtf8) {
  // The new name replaces the last folder, Temp. The literal is split because "d" is a hex digit
  // and would be read as part of the \xE9 escape.
  EXPECT_EQ(platform::AppFolder("/m\xE9" "dia/Temp/", "Nivaro"), "/m\xE9" "dia/Nivaro/");
  std::string root = (std::filesystem::temp_directory_path() / "folders_test-XXXXXX").string();
  // mkdtemp writes the chosen name over the X's, so it needs the string's own writable buffer.
  ASSERT_NE(::mkdtemp(root.data()), nullptr);
  // Two levels are missing here, so MakeFolder has to create the parent as well.
  const std::string nested = root + "/caf\xE9/a/";
  EXPECT_TRUE(platform::MakeFolder(nested));
  EXPECT_TRUE(std::filesystem::is_directory(nested));
  EXPECT_TRUE(platform::MakeFolder(nested)) << "existing folder";
  const std::string file = nested + "file";
  std::FILE* const made = std::fopen(file.c_str(), "w");
  ASSERT_NE(made, nullptr);
  std::fclose(made);
  EXPECT_FALSE(platform::MakeFolder(file)) << "a file is there";
  EXPECT_FALSE(platform::MakeFolder(file + "/below"));
  EXPECT_FALSE(platform::MakeFolder(""));
  std::filesystem::remove_all(root);
}

}  // namespace
