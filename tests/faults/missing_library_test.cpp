// The windows without the media engine or MediaInfo. A library is loaded
// once for the life of a process, so each case runs in a child of its own
// (a death test's re-run of this program) that hides the library behind
// an empty file in its own mount namespace before anything loads it, opens
// a file and prints the text of the first message box; the parent reads
// the child's standard error. This program is not linked against either
// library.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <memory>
#include <optional>

#include "app/video_player_dlg.h"
#include "converter/composite_dlg.h"
#include "converter/output_directory_setting.h"
#include "faults/private_mounts.h"
#include "platform/dialog_service.h"
#include "support/control_by_id.h"
#include "support/scoped_env.h"
#include "support/wait.h"

namespace {

using testing_support::ControlById;
using testing_support::WaitUntil;

const QString kSim = NIVARO_SIM_MEDIA_DIR;
const char* const kEngine = "libvlc.so.5";
const char* const kMediaInfo = "libmediainfo.so.0";

// What the children print, as regular expressions.
const std::string kNoEngine =
    "the media engine libvlc\\.so\\.5 cannot be loaded: [^\n]*file too short\n";
const std::string kNoMediaInfo =
    "the media information library libmediainfo\\.so\\.0 cannot be loaded: [^\n]*file too short\n";
const std::string kNeedsOpenGl =
    "OpenGL2\\.0 is required\\. Please upgrade the driver of video card\\.";
const std::string kNotQualified = "This file is not captured by a qualified camera!";

enum class Window { kPlayer, kConverter };

[[noreturn]] void EndChild(int status, const QString& line) {
  std::fprintf(stderr, "%s\n", qPrintable(line));
  std::fflush(stderr);
  std::_Exit(status);
}

// The message boxes, one a line, as the user would have seen them.
void PrintBoxes(const platform::ScriptedDialogs& dialogs) {
  for (const auto& box : dialogs.messageBoxes) std::fprintf(stderr, "box: %s\n", qPrintable(box.text));
}

// In the child: hides library, opens file in the window, prints the boxes.
[[noreturn]] void OpenWithout(const char* library, Window kind, const QString& file) {
  const std::string path = testing_support::InstalledLibraryPath(library);
  if (path.empty()) EndChild(2, QString("not installed: ") + library);
  if (const std::string problem = testing_support::HideBehindEmptyFile(path); !problem.empty())
    EndChild(2, QString::fromStdString(problem));
  platform::ScriptedDialogs dialogs;
  platform::SetDialogService(&dialogs);
  if (kind == Window::kPlayer) {
    CVideoPlayerDlg window;
    window.show();
    window.OpenAtStart(file);
    WaitUntil([&] { return !dialogs.messageBoxes.empty() || window.VideoSurface().isVisible(); }, 20000);
    std::fprintf(stderr, "surface: %s\n", window.VideoSurface().isVisible() ? "shown" : "hidden");
    PrintBoxes(dialogs);
    EndChild(0, "ended");
  }
  QTemporaryDir root;
  const QString temp = root.path() + "/tmp/";
  const QString output = root.path() + "/out/";
  QDir().mkpath(temp);
  QDir().mkpath(output);
  testing_support::ScopedEnv configHome("XDG_CONFIG_HOME", (root.path() + "/config").toUtf8());
  SaveOutputDirectory(temp, output);
  CCompositeDlg window(nullptr, temp, conversion::LoadConversionLibrary());
  window.show();
  dialogs.openFileAnswers.push_back({file});
  QTest::mouseClick(&ControlById<CButtonEx>(window, CCompositeDlg::kAddId), Qt::LeftButton);
  QTest::qWait(500);
  PrintBoxes(dialogs);
  dialogs.messageBoxes.clear();
  std::fprintf(stderr, "start\n");
  QTest::mouseClick(&ControlById<CButtonEx>(window, CCompositeDlg::kStartId), Qt::LeftButton);
  WaitUntil([&] { return !dialogs.messageBoxes.empty(); }, 60000);
  PrintBoxes(dialogs);
  std::fprintf(stderr, "outputs: %s\n",
               qPrintable(QDir(output).entryList(QDir::Files | QDir::Hidden).join(' ')));
  EndChild(0, "ended");
}

TEST(MissingLibrary, TheWindowsNameWhatIsMissingAndDoWhatTheyCanWithout) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const struct {
    const char* library;
    Window window;
    const char* file;
    std::string expected;  // a regular expression over the child's standard error
  } cases[] = {
      {kEngine, Window::kPlayer, "dual_video_960x480_6s.mp4",
       kNoEngine + ".*surface: hidden\nbox: " + kNeedsOpenGl + "\nended"},
      {kEngine, Window::kPlayer, "single_photo_1440x1080.jpg",
       kNoEngine + ".*surface: hidden\nbox: " + kNeedsOpenGl + "\nended"},
      {kMediaInfo, Window::kPlayer, "dual_video_960x480_6s.mp4",
       kNoMediaInfo + ".*surface: hidden\nbox: " + kNotQualified + "\nended"},
      // The converter's preview needs the engine, its photo job does not.
      {kEngine, Window::kConverter, "converter_dual_0.jpg",
       kNoEngine + ".*box: " + kNeedsOpenGl + "\nstart\nbox: Do you want to open the output directory\\?\n"
       "outputs: converter_dual_0_Nivaro360_0\\.jpg\nended"},
      // A video's length comes from the file: it converts without a preview.
      {kEngine, Window::kConverter, "dual_video_960x480_6s.mp4",
       kNoEngine + ".*box: " + kNeedsOpenGl + "\nstart\nbox: Do you want to open the output directory\\?\n"
       "outputs: dual_video_960x480_6s_Nivaro360_0\\.mp4\nended"},
      {kMediaInfo, Window::kConverter, "converter_dual_0.jpg",
       kNoMediaInfo + ".*box: " + kNotQualified + "\nstart\nbox: " + kNotQualified + "\noutputs: \nended"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " without " + c.library);
    EXPECT_EXIT(OpenWithout(c.library, c.window, kSim + "/" + c.file), testing::ExitedWithCode(0),
                c.expected.c_str());
  }
}

}  // namespace
