// The converter window run by a user who may not write the output folder.
// The tests run as root, who may write anywhere, so each case runs in a
// child of its own (a death test's re-run of this program) that becomes
// the unprivileged user "nobody" before it opens the window, starts the
// conversion and prints what the window showed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

#include "converter/composite_dlg.h"
#include "converter/output_directory_setting.h"
#include "platform/dialog_service.h"
#include "support/control_by_id.h"
#include "support/scoped_env.h"
#include "support/wait.h"

namespace {

using testing_support::ControlById;
using testing_support::WaitUntil;

const QString kSim = NIVARO_SIM_MEDIA_DIR;
constexpr uid_t kNobody = 65534;

[[noreturn]] void EndChild(int status, const char* line) {
  std::fprintf(stderr, "%s\n", line);
  std::fflush(stderr);
  std::_Exit(status);
}

// A user of a desktop holds a cookie of the X server in a file of their
// own. Root's (an X server that requires one: a login's, xvfb-run's) is
// unreadable for nobody, whose own connections (the engine's, the
// renderer's) would then be refused: nobody gets a copy, as a user has.
bool GiveNobodyTheCookie(const QString& folder) {
  QString cookie = qEnvironmentVariable("XAUTHORITY");
  if (cookie.isEmpty()) cookie = QDir::homePath() + "/.Xauthority";
  QFile original(cookie);
  if (!original.exists()) return true;  // a server that asks for none
  const QString copy = folder + "nobody.Xauthority";
  QFile::remove(copy);
  if (!original.copy(copy)) return false;
  if (::chown(copy.toUtf8().constData(), kNobody, kNobody) != 0) return false;
  if (::chmod(copy.toUtf8().constData(), 0600) != 0) return false;
  qputenv("XAUTHORITY", copy.toUtf8());
  return true;
}

// In the child: temp is open to everyone, output is root's own (0755).
[[noreturn]] void ConvertAsNobody(const QString& source, const QString& temp, const QString& output) {
  if (!GiveNobodyTheCookie(temp)) EndChild(2, "could not give nobody the X cookie");
  if (::setresgid(kNobody, kNobody, kNobody) != 0 || ::setresuid(kNobody, kNobody, kNobody) != 0)
    EndChild(2, "could not become nobody");
  if (::access(output.toUtf8().constData(), W_OK) == 0) EndChild(2, "nobody may write there");
  platform::ScriptedDialogs dialogs;
  platform::SetDialogService(&dialogs);
  CCompositeDlg window(nullptr, temp, conversion::LoadConversionLibrary());
  window.show();
  if (window.OutputDirectory() != output) EndChild(2, "another output folder");
  dialogs.openFileAnswers.push_back({source});
  QTest::mouseClick(&ControlById<CButtonEx>(window, CCompositeDlg::kAddId), Qt::LeftButton);
  if (source.endsWith(".mp4") && !WaitUntil([&] { return window.Preview().LengthKnown(); }))
    EndChild(2, "the preview never knew the length");
  dialogs.messageBoxes.clear();
  QTest::mouseClick(&ControlById<CButtonEx>(window, CCompositeDlg::kStartId), Qt::LeftButton);
  WaitUntil([&] { return !dialogs.messageBoxes.empty() && !window.IsBusy(); }, 60000);
  for (const auto& box : dialogs.messageBoxes) std::fprintf(stderr, "box: %s\n", qPrintable(box.text));
  const QLabel& progress = ControlById<QLabel>(window, CCompositeDlg::kProgressTextId);
  const CButtonEx& start = ControlById<CButtonEx>(window, CCompositeDlg::kStartId);
  std::fprintf(stderr, "progress: %s\n", qPrintable(progress.text()));
  std::fprintf(stderr, "start: %s\n", start.isEnabled() ? "enabled" : "disabled");
  EndChild(0, "ended");
}

TEST(UnwritableOutputFolder, TheConverterWindowSaysItFailedAndLeavesNothing) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const struct {
    const char* source;
    const char* expected;  // a regular expression over the child's standard error
  } cases[] = {
      {"converter_dual_0.jpg",
       "box: This stitching is failed\\.\nprogress: Image stitching failure\nstart: enabled\nended"},
      {"dual_video_960x480_6s.mp4",
       "box: Failed to create output file\\.\nprogress: Progress:0\\.00% \nstart: enabled\nended"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString temp = root.path() + "/tmp/";
    const QString output = root.path() + "/out/";
    ASSERT_TRUE(QDir().mkpath(temp) && QDir().mkpath(output));
    testing_support::ScopedEnv configHome("XDG_CONFIG_HOME", temp.toUtf8());
    testing_support::ScopedEnv dataHome("XDG_DATA_HOME", temp.toUtf8());
    ASSERT_TRUE(SaveOutputDirectory(temp, output));
    // The setting is read only from a file of the user's own.
    ASSERT_EQ(::chown(OutputDirectorySettingPath(temp).toUtf8().constData(), kNobody, kNobody), 0);
    ASSERT_EQ(::chmod(root.path().toUtf8().constData(), 0755), 0);
    ASSERT_EQ(::chmod(temp.toUtf8().constData(), 01777), 0);
    ASSERT_EQ(::chmod(output.toUtf8().constData(), 0755), 0);
    const QString source = kSim + "/" + c.source;
    QFile original(source);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray before = original.readAll();
    EXPECT_EXIT(ConvertAsNobody(source, temp, output), testing::ExitedWithCode(0), c.expected);
    EXPECT_EQ(QDir(output).entryList(QDir::Files | QDir::Hidden), QStringList());
    QFile after(source);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), before) << "the source is never touched";
  }
}

}  // namespace
