#include "converter/output_naming.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

class OutputNamingTest : public ::testing::Test {
 protected:
  QString Folder() const { return directory.path() + u'/'; }
  void Touch(const QString& name) const {
    QFile file(Folder() + name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << name.toStdString();
  }
  std::string Build(const QString& name, OutputKind kind) const {
    const QString path = BuildOutputPath(Folder(), name, kind);
    return path.startsWith(Folder()) ? path.mid(Folder().size()).toStdString()
                                     : "outside: " + path.toStdString();
  }
  QTemporaryDir directory;
};

struct NamingCase {
  const char* source;
  OutputKind kind;
  const char* expected;
};

TEST_F(OutputNamingTest, NamesFollowTheExtensionTextReplacement) {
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

TEST_F(OutputNamingTest, AnEmptyDirectoryGivesTheBareName) {
  EXPECT_EQ(BuildOutputPath(QString(), "x.mp4", OutputKind::kVideo).toStdString(),
            "x_Nivaro360_0.mp4");
}

}  // namespace
