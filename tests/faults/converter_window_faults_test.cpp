// The converter window when the world goes wrong under it: an output folder
// that fills up or cannot be written, a source cut or removed while it
// converts, a calibration key of the wrong length. The window says so in
// its own words, leaves nothing in the output folder, never touches the
// source, and stays ready for the next Start.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <optional>

#include "converter/composite_dlg.h"
#include "converter/output_directory_setting.h"
#include "faults/private_mounts.h"
#include "platform/dialog_service.h"
#include "stitch/calibration_key.h"
#include "support/control_by_id.h"
#include "support/scoped_env.h"
#include "support/stderr_capture.h"
#include "support/wait.h"

namespace {

using testing_support::WaitUntil;

const QString kSim = NIVARO_SIM_MEDIA_DIR;
const char* const kNotQualified = "This file is not captured by a qualified camera!";

QByteArray Bytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class ConverterWindowFaults : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(root.isValid());
    dataHome.emplace("XDG_DATA_HOME", (root.path() + "/data").toUtf8());
    configHome.emplace("XDG_CONFIG_HOME", (root.path() + "/config").toUtf8());
    temp = root.path() + "/tmp/";
    output = root.path() + "/out/";
    ASSERT_TRUE(QDir().mkpath(temp));
    ASSERT_TRUE(QDir().mkpath(output));
    ASSERT_TRUE(SaveOutputDirectory(temp, output));
    platform::SetDialogService(&dialogs);
  }
  void TearDown() override {
    window.reset();
    platform::SetDialogService(nullptr);
    ::umount2(output.toUtf8().constData(), MNT_DETACH);  // when a test mounted one
  }

  void Open() {
    window = std::make_unique<CCompositeDlg>(nullptr, temp, conversion::LoadConversionLibrary());
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  }
  void Click(QWidget& widget) {
    QTest::mouseClick(&widget, Qt::LeftButton, {}, widget.rect().center());
    QCoreApplication::sendPostedEvents();
  }
  // The window's controls, found by their ids.
  CButtonEx& AddButton() const {
    return testing_support::ControlById<CButtonEx>(*window, CCompositeDlg::kAddId);
  }
  CButtonEx& StartButton() const {
    return testing_support::ControlById<CButtonEx>(*window, CCompositeDlg::kStartId);
  }
  QLabel& ProgressText() const {
    return testing_support::ControlById<QLabel>(*window, CCompositeDlg::kProgressTextId);
  }
  // Chooses path as Add would; a video waits paused in the preview.
  void Add(const QString& path) {
    dialogs.openFileAnswers.push_back({path});
    Click(AddButton());
    if (path.endsWith(".mp4")) {
      ASSERT_TRUE(WaitUntil([&] {
        return window->Preview().LengthKnown() && window->Preview().PlaybackState() == Paused;
      }));
    }
  }
  // A copy of a simulator file in the test's folder, which the test may cut.
  QString Copy(const QString& name) {
    const QString copy = root.path() + "/" + name;
    QFile::remove(copy);
    EXPECT_TRUE(QFile::copy(kSim + "/" + name, copy));
    return copy;
  }
  QStringList Outputs() const { return QDir(output).entryList(QDir::Files | QDir::Hidden); }
  QStringList MessageTexts() const {
    QStringList texts;
    for (const auto& box : dialogs.messageBoxes) texts << box.text;
    return texts;
  }
  // Start, then the first message box of the run.
  QString StartAndWaitForItsMessage() {
    dialogs.messageBoxes.clear();
    Click(StartButton());
    if (!WaitUntil([&] { return !dialogs.messageBoxes.empty(); }, 60000)) return "(no message)";
    return dialogs.messageBoxes.front().text;
  }

  QTemporaryDir root;
  std::optional<testing_support::ScopedEnv> dataHome;
  std::optional<testing_support::ScopedEnv> configHome;
  QString temp;
  QString output;
  platform::ScriptedDialogs dialogs;
  std::unique_ptr<CCompositeDlg> window;
};

// The output folder a tmpfs of 64 KiB that the output fills, or a read-only
// one: the photo's failure text or the video's failure prompt, nothing left.
TEST_F(ConverterWindowFaults, AnOutputFolderThatCannotTakeTheOutputFailsAndLeavesNothing) {
  ASSERT_EQ(testing_support::PrivateMountProblem(), "");
  const struct {
    const char* source;
    const char* mount;
    const char* message;
    const char* progress;
  } cases[] = {
      {"converter_dual_0.jpg", "size=64k", "This stitching is failed.", "Image stitching failure"},
      {"dual_video_960x480_6s.mp4", "size=64k", "Failed to convert(errno=-1008).", "Progress:0.00% "},
      {"converter_dual_0.jpg", "ro", "This stitching is failed.", "Image stitching failure"},
      {"dual_video_960x480_6s.mp4", "ro", "Failed to create output file.", "Progress:0.00% "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.source) + " on a tmpfs " + c.mount);
    ASSERT_EQ(testing_support::MountTmpfs(output.toStdString(), c.mount), "");
    const QString source = Copy(c.source);
    const QByteArray before = Bytes(source);
    Open();
    Add(source);
    EXPECT_EQ(StartAndWaitForItsMessage(), c.message);
    ASSERT_TRUE(WaitUntil([&] { return !window->IsBusy(); }));
    EXPECT_EQ(MessageTexts().size(), 1);
    EXPECT_EQ(ProgressText().text(), c.progress);
    EXPECT_TRUE(StartButton().isEnabled()) << "ready for another try";
    EXPECT_TRUE(AddButton().isEnabled());
    EXPECT_EQ(Outputs(), QStringList()) << "nothing left in the output folder";
    EXPECT_EQ(Bytes(source), before) << "the source is never touched";
    window.reset();
    ASSERT_EQ(::umount2(output.toUtf8().constData(), 0), 0);
  }
}

// A photo job that fails says why on standard error in nivaro-convert's
// words, the same file into the same folder giving the command line's
// line: the system's reason for a write that failed, how much of a cut
// photo is there. The box keeps the window's own text.
TEST_F(ConverterWindowFaults, AFailedPhotoSaysWhyOnStandardErrorAsTheCommandLineDoes) {
  ASSERT_EQ(testing_support::PrivateMountProblem(), "");
  const struct {
    const char* mount;  // over the output folder; none: the photo is cut
    const char* reason;
  } cases[] = {{"size=64k", "No space left on device"},
               {"ro", "Read-only file system"},
               {nullptr, "the photo is cut short: "}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mount ? c.mount : "cut photo");
    if (c.mount) {
      ASSERT_EQ(testing_support::MountTmpfs(output.toStdString(), c.mount), "");
    }
    const QString source = Copy("converter_dual_0.jpg");
    if (!c.mount) {
      ASSERT_TRUE(QFile::resize(source, QFile(source).size() / 2));
    }
    Open();
    Add(source);
    testing_support::StderrCapture capture;
    EXPECT_TRUE(StartAndWaitForItsMessage().startsWith("This stitching is failed."));
    const std::string windowSays = capture.Take();
    window.reset();

    QProcess convert;
    convert.start(QString(NIVARO_TEST_BINARY_DIR) + "/nivaro-convert",
                  {"--no-progress", "--output-dir", output, source});
    ASSERT_TRUE(convert.waitForFinished(60000));
    EXPECT_EQ(convert.exitCode(), 1);
    const std::string commandLineSays = convert.readAllStandardError().toStdString();
    const std::string head = "nivaro-convert: " + source.toStdString() + ": ";
    ASSERT_EQ(commandLineSays.rfind(head, 0), 0u) << commandLineSays;
    const std::string message = commandLineSays.substr(head.size());
    EXPECT_NE(message.find(c.reason), std::string::npos) << message;
    EXPECT_NE(windowSays.find("Converter: " + source.toStdString() + ": " + message),
              std::string::npos)
        << windowSays;
    EXPECT_EQ(Outputs(), QStringList());
    if (c.mount) {
      ASSERT_EQ(::umount2(output.toUtf8().constData(), 0), 0);
    }
  }
}

// The script of a source's fate, done once the library writes its output.
TEST_F(ConverterWindowFaults, ASourceCutWhileItConvertsFailsARemovedOneIsConverted) {
  const struct {
    const char* fate;
    bool (*apply)(const QString& path);
    const char* message;  // the message box's text begins so
    int outputs;
  } cases[] = {
      {"cut to a quarter",
       [](const QString& path) { return QFile::resize(path, QFile(path).size() / 4); },
       "Failed to convert(errno=", 0},
      {"removed", [](const QString& path) { return QFile::remove(path); },
       "Do you want to open the output directory?", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fate);
    const QString source = Copy("dual_video_960x480_6s.mp4");
    Open();
    Add(source);
    dialogs.messageBoxes.clear();
    dialogs.messageBoxAnswers = {platform::DialogResult::Cancel};  // Finish: do not open the folder
    Click(StartButton());
    ASSERT_TRUE(WaitUntil([&] { return !Outputs().filter(".part-").isEmpty(); }))
        << "the library writes its output";
    ASSERT_TRUE(c.apply(source));
    ASSERT_TRUE(WaitUntil([&] { return !dialogs.messageBoxes.empty(); }, 60000));
    EXPECT_TRUE(dialogs.messageBoxes.front().text.startsWith(c.message))
        << dialogs.messageBoxes.front().text.toStdString();
    ASSERT_TRUE(WaitUntil([&] { return !window->IsBusy(); }));
    EXPECT_EQ(Outputs().size(), c.outputs) << Outputs().join(' ').toStdString();
    EXPECT_TRUE(Outputs().filter(".part-").isEmpty());
    EXPECT_TRUE(AddButton().isEnabled());
    window.reset();
    for (const QString& name : Outputs()) QFile::remove(output + name);
  }
}

// A key of any other length than 16 refuses every camera file with the
// window's refusal (the setting's own complaint goes to standard error);
// the right one converts.
TEST_F(ConverterWindowFaults, ACalibrationKeyOfTheWrongLengthRefusesCameraFiles) {
  const struct {
    const char* key;
    bool refused;
  } cases[] = {{"271828182845904", true},
               {"27182818284590452", true},
               {"", true},
               {stitch::kDefaultCalibrationKey, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("key \"") + c.key + "\"");
    testing_support::ScopedEnv key(stitch::kCalibrationKeyVariable, c.key);
    Open();
    testing_support::StderrCapture capture;
    Add(kSim + "/single_photo_1440x1080.jpg");
    const QString message = StartAndWaitForItsMessage();
    const std::string complaints = capture.Take();
    if (c.refused) {
      EXPECT_EQ(message, kNotQualified);
      EXPECT_NE(complaints.find("NIVARO_CALIBRATION_KEY must be exactly 16 printable ASCII "
                                "characters (it has " +
                                std::to_string(std::string(c.key).size()) + " bytes)"),
                std::string::npos)
          << complaints;
      EXPECT_TRUE(Outputs().isEmpty());
      EXPECT_TRUE(StartButton().isEnabled());
    } else {
      EXPECT_EQ(message, "Do you want to open the output directory?");
      EXPECT_EQ(Outputs(), QStringList{"single_photo_1440x1080_Nivaro360_0.jpg"});
      EXPECT_EQ(complaints.find("NIVARO_CALIBRATION_KEY"), std::string::npos) << complaints;
    }
    window.reset();
  }
}

}  // namespace
