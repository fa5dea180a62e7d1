#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/auto_reset_event.h"
#include "platform/text_encoding.h"
#include "platform/tick_count.h"

namespace {

TEST(AutoResetEvent, OneSetReleasesOneWaitThenResets) {
  platform::AutoResetEvent event;
  EXPECT_FALSE(event.Wait(0));
  event.Set();
  event.Set();  // a second set while set is not counted
  EXPECT_TRUE(event.Wait(0));
  EXPECT_FALSE(event.Wait(20));
}

TEST(AutoResetEvent, WakesAWaiterOnAnotherThread) {
  platform::AutoResetEvent event;
  std::atomic<bool> woke{false};
  std::thread waiter([&] { woke = event.Wait(5000); });
  // It does not matter which thread gets there first, since the event stays set until a wait takes
  // it. The 5000 ms only bound a failing run.
  event.Set();
  waiter.join();
  EXPECT_TRUE(woke);
}

TEST(AutoResetEvent, InitiallySetAndReset) {
  platform::AutoResetEvent set(true);
  EXPECT_TRUE(set.Wait(0));
  platform::AutoResetEvent reset(true);
  reset.Reset();
  EXPECT_FALSE(reset.Wait(0));
}

TEST(TickCount, AdvancesInMilliseconds) {
  std::uint32_t before = platform::TickCount();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  // Unsigned subtraction stays right across a wrap: 5 - 0xFFFFFFF0 gives 21.
  std::uint32_t elapsed = platform::TickCount() - before;  // wraps like the system counter
  EXPECT_GE(elapsed, 29u);
  EXPECT_LT(elapsed, 5000u);
}

TEST(TextEncoding, Utf8FitsOrYieldsNull) {
  char buffer[8];
  EXPECT_STREQ(platform::ToUtf8("abc", buffer, sizeof buffer), "abc");
  EXPECT_STREQ(platform::ToUtf8(QString::fromUtf8("é文"), buffer, sizeof buffer), "é文");
  EXPECT_STREQ(platform::ToUtf8("1234567", buffer, 8), "1234567") << "7 bytes + NUL fit";
  EXPECT_EQ(platform::ToUtf8("12345678", buffer, 8), nullptr) << "one byte too long";
  // The text takes 2 + 3 = 5 bytes and the terminator a sixth, one more than the 5 allowed.
  EXPECT_EQ(platform::ToUtf8(QString::fromUtf8("ab文"), buffer, 5), nullptr)
      << "a multi-byte character is never cut";
  QString lone;
  lone.append(QChar(0xD800));
  EXPECT_EQ(platform::ToUtf8(lone, buffer, sizeof buffer), nullptr) << "unpaired surrogate";
  EXPECT_EQ(platform::ToUtf8(QString("a") + QChar(0) + "b", buffer, sizeof buffer), nullptr)
      << "embedded NUL would shorten the path";
}

// Names as cards, archives and shares give them: each must reach the file
// system as the same bytes, and be shown with U+FFFD where it is not UTF-8.
TEST(TextEncoding, FileNameBytesRoundTrip) {
  struct Case {
    const char* bytes;
    const char* shown;  // UTF-8 of DisplayText
  } const cases[] = {
      {"/tmp/plain.jpg", "/tmp/plain.jpg"},
      {"/tmp/caf\xC3\xA9 \xE6\x96\x87.mp4", "/tmp/caf\xC3\xA9 \xE6\x96\x87.mp4"},
      {"/tmp/caf\xE9.jpg", "/tmp/caf\xEF\xBF\xBD.jpg"},                       // Latin-1 é
      {"/tmp/\xFF\xFE.mp4", "/tmp/\xEF\xBF\xBD\xEF\xBF\xBD.mp4"},             // never UTF-8
      {"/tmp/\xC3.jpg", "/tmp/\xEF\xBF\xBD.jpg"},                             // cut sequence
      {"/tmp/\xC0\xAF.jpg", "/tmp/\xEF\xBF\xBD\xEF\xBF\xBD.jpg"},             // overlong '/'
      {"/tmp/\xED\xB3\xA9.jpg", "/tmp/\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD.jpg"},  // encoded U+DCE9
      {"/tmp/\xF0\x9F\x98\x80\xF4\x90\x80\x80", "/tmp/\xF0\x9F\x98\x80\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    const QString name = platform::DecodeFileName(QByteArray(c.bytes));
    bool ok = false;
    EXPECT_EQ(platform::ToUtf8(name, &ok), std::string(c.bytes)) << c.bytes;
    EXPECT_TRUE(ok) << c.bytes;
    EXPECT_EQ(platform::DisplayText(name).toUtf8(), QByteArray(c.shown)) << c.bytes;
    const QUrl url = QUrl::fromEncoded(QByteArray("file://") + QByteArray(c.bytes).toPercentEncoding("/"));
    EXPECT_EQ(platform::ToUtf8(platform::LocalFileOfUrl(url), &ok), std::string(c.bytes)) << c.bytes;
  }
  // A name that begins with U+FEFF: a character, not a byte-order mark.
  const std::string bom = "\xEF\xBB\xBF" "bom.jpg";
  EXPECT_EQ(platform::ToUtf8(platform::DecodeFileName(QByteArray::fromStdString(bom)), nullptr), bom);
}

// Qt's file dialog lists a name that is not UTF-8 with U+FFFD: the chosen
// name is taken back to the one file it stands for, in any folder of the
// path; two files shown alike are left alone rather than guessed between.
TEST(TextEncoding, FindsTheFileANameShownWithReplacementsStandsFor) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string root = QFile::encodeName(dir.path()).toStdString();
  std::filesystem::create_directory(root + "/Ordner \xFC");
  std::ofstream(root + "/Ordner \xFC/caf\xE9.jpg").put('x');
  std::ofstream(root + "/twin\xE9.jpg").put('x');
  std::ofstream(root + "/twin\xE8.jpg").put('x');
  const auto shown = [](const std::string& bytes) {
    return platform::DisplayText(platform::DecodeFileName(QByteArray::fromStdString(bytes)));
  };
  const auto onDisk = [](const QString& path) { return platform::ToUtf8(platform::FileNameOnDisk(path), nullptr); };
  EXPECT_EQ(onDisk(shown(root + "/Ordner \xFC/caf\xE9.jpg")), root + "/Ordner \xFC/caf\xE9.jpg");
  EXPECT_EQ(onDisk(shown(root + "/twin\xE9.jpg")), root + "/twin\xEF\xBF\xBD.jpg") << "ambiguous";
  EXPECT_EQ(onDisk(shown(root + "/gone\xE9.jpg")), root + "/gone\xEF\xBF\xBD.jpg");
  EXPECT_EQ(onDisk(QString::fromUtf8(root.c_str()) + "/x\xEF\xBF\xBD"), root + "/x\xEF\xBF\xBD");
  EXPECT_TRUE(platform::FileNameOnDisk(QString()).isEmpty());
  std::filesystem::remove_all(root);  // QTemporaryDir cannot name these files
}

}  // namespace
