// The converter window as a user meets it: the real window under Xvfb, the
// real preview (media engine, OpenGL), the real photo job and conversion
// library, driven by mouse and key events on its controls, with the
// simulator's camera files. The dialog service answers the boxes.
#include "converter/composite_dlg.h"

#include <gtest/gtest.h>

#include <GL/glew.h>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "converter/output_directory_setting.h"
#include "libconvert/numbered_frames.h"
#include "platform/dialog_service.h"
#include "platform/text_encoding.h"
#include "stitch/spherical.h"
#include "support/control_by_id.h"
#include "support/scoped_env.h"
#include "support/screenshot.h"
#include "support/range_slider_drag.h"
#include "support/shell.h"
#include "support/spoiled_calibration.h"
#include "support/wait.h"

namespace {

using testing_support::WaitUntil;

const QString kMedia = NIVARO_TEST_MEDIA_DIR;
const QString kSim = NIVARO_SIM_MEDIA_DIR;
// Built from kSim, so it has to stay below it: globals of one file are initialised in the order
// they are written. Its 60 seconds keep a job running long enough to be stopped or closed in the
// middle.
const QString kLongVideo = kSim + "/dual_video_960x480_60s.mp4";
const char* const kNotQualified = "This file is not captured by a qualified camera!";
const char* const kOpenOutput = "Do you want to open the output directory?";
// Mean luma difference to the scene: a correct panorama is within 1.3
// here (JPEG), one taken at the wrong rotation is 78 off. A pixel-exact
// check of the photo job lives with the job's own tests.
constexpr double kSceneBound = 4.0;

class ConverterWindow : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(root.isValid());
    // Default folders and the per-user settings stay inside the test's.
    dataHome.emplace("XDG_DATA_HOME", (root.path() + "/data").toUtf8());
    configHome.emplace("XDG_CONFIG_HOME", (root.path() + "/config").toUtf8());
    // Both paths end in a slash because file names are appended to them directly, and because the
    // window shows its output directory in that form.
    temp = root.path() + "/tmp/";
    output = root.path() + "/out/";
    ASSERT_TRUE(QDir().mkpath(temp));
    ASSERT_TRUE(QDir().mkpath(output));
    // Saved before any window exists: a window takes its output directory from this setting when
    // it opens.
    ASSERT_TRUE(SaveOutputDirectory(temp, output));
    platform::SetDialogService(&dialogs);
  }
  // The window goes first, so that nothing in it can still ask for a dialog after the scripted
  // service has been withdrawn.
  void TearDown() override {
    window.reset();
    platform::SetDialogService(nullptr);
  }

  void Open(const conversion::ConversionLibrary& library = conversion::LoadConversionLibrary()) {
    window = std::make_unique<CCompositeDlg>(nullptr, temp, library);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  }
  void Click(QWidget& widget) {
    QTest::mouseClick(&widget, Qt::LeftButton, {}, widget.rect().center());
    QCoreApplication::sendPostedEvents();
  }
  // The window's controls, found by their ids.
  template <class Control>
  Control& ById(int id) const { return testing_support::ControlById<Control>(*window, id); }
  CButtonEx& Button(int id) const { return ById<CButtonEx>(id); }
  QRadioButton& Radio(int id) const { return ById<QRadioButton>(id); }
  CButtonEx& AddButton() const { return Button(CCompositeDlg::kAddId); }
  CButtonEx& StartButton() const { return Button(CCompositeDlg::kStartId); }
  CButtonEx& StopButton() const { return Button(CCompositeDlg::kStopId); }
  CButtonEx& CloseButton() const { return Button(CCompositeDlg::kCloseId); }
  CButtonEx& BrowseButton() const { return Button(CCompositeDlg::kBrowseId); }
  CButtonEx& OpenButton() const { return Button(CCompositeDlg::kOpenId); }
  CButtonEx& UploadButton() const { return Button(CCompositeDlg::kUploadId); }
  QLabel& ProgressText() const { return ById<QLabel>(CCompositeDlg::kProgressTextId); }
  QLabel& TimeLeftText() const { return ById<QLabel>(CCompositeDlg::kTimeLeftTextId); }
  QLineEdit& OutputNameBox() const { return ById<QLineEdit>(CCompositeDlg::kOutputNameId); }
  QLineEdit& OutputDirBox() const { return ById<QLineEdit>(CCompositeDlg::kOutputDirId); }
  QComboBox& QualityBox() const { return ById<QComboBox>(CCompositeDlg::kQualityId); }
  CUploadDlg& UploadWindow() const { return ById<CUploadDlg>(CUploadDlg::kTemplateId); }
  void Add(const QString& path) {
    dialogs.openFileAnswers.push_back({path});
    Click(AddButton());
  }
  // A video waits in the preview, paused on its first frames.
  void AddVideo(const QString& path) {
    Add(path);
    ASSERT_TRUE(WaitUntil([&] {
      return window->Preview().LengthKnown() && window->Preview().PlaybackState() == Paused;
    }));
  }
  // Drags a thumb of the preview's range slider to value.
  QStringList Outputs() const { return QDir(output).entryList(QDir::Files | QDir::Hidden); }
  // The hidden files a running job has beside its output's name.
  QStringList Partials() const { return Outputs().filter(".part-"); }
  QStringList Locks() const { return Outputs().filter(".lock"); }
  QStringList MessageTexts() const {
    QStringList texts;
    for (const auto& box : dialogs.messageBoxes) texts << box.text;
    return texts;
  }
  bool WaitIdle(int timeoutMs = 60000) {
    return WaitUntil([&] { return !window->IsBusy(); }, timeoutMs);
  }

  // Members are destroyed in reverse order, so the folder is declared first and outlives the
  // window, the dialogs and the environment settings that point into it.
  QTemporaryDir root;
  std::optional<testing_support::ScopedEnv> dataHome;
  std::optional<testing_support::ScopedEnv> configHome;
  QString temp;
  QString output;
  platform::ScriptedDialogs dialogs;
  std::unique_ptr<CCompositeDlg> window;
};

TEST_F(ConverterWindow, OpensWithItsSettingsAndNothingToStart) {
  Open();
  EXPECT_EQ(window->windowTitle(), "Converter");
  EXPECT_EQ(window->size(), QSize(660, 640 + CCompositeDlg::kLevelRowHeight));
  EXPECT_EQ(OutputDirBox().text(), output);
  EXPECT_EQ(QualityBox().currentText(), "Medium");
  EXPECT_EQ(QualityBox().count(), 3);
  EXPECT_TRUE(Radio(CCompositeDlg::kRadioUpId).isChecked());
  EXPECT_FALSE(StartButton().isEnabled());
  EXPECT_FALSE(StopButton().isEnabled());
  EXPECT_EQ(ProgressText().text(), "Progress:0.00% ");
  EXPECT_EQ(TimeLeftText().text(), "Time Left:00:00:00");
  EXPECT_EQ(CloseButton().geometry(), QRect(620, 0, 30, 30));
  EXPECT_EQ(StartButton().geometry(), QRect(505, 40, 70, 35));
  EXPECT_EQ(window->Preview().geometry(), QRect(11, 75, 640, 380));
  EXPECT_EQ(window->findChild<QWidget*>("1157"), &StartButton());
  EXPECT_EQ(StartButton().text(), "Start");
  EXPECT_FALSE(UploadWindow().isVisible());
}

// A chosen photo is shown in the preview as a panorama, and Start is ready.
TEST_F(ConverterWindow, ShowsAChosenDualLensPhotoInThePreview) {
  Open();
  Add(kSim + "/dual_photo_1920x960_plain.jpg");
  EXPECT_EQ(window->SourcePath(), kSim + "/dual_photo_1920x960_plain.jpg");
  EXPECT_TRUE(window->IsPhoto());
  EXPECT_TRUE(StartButton().isEnabled());
  EXPECT_FALSE(StopButton().isEnabled());
  EXPECT_EQ(OutputNameBox().text(), "dual_photo_1920x960_plain_Nivaro360_0.jpg");
  ASSERT_TRUE(WaitUntil([&] {
    return window->Preview().Player().Renderer() &&
           window->Preview().Player().Renderer()->Statistics().framesDrawn > 3;
  }));
  // What the renderer drew: a good part of the surface is not black.
  std::atomic<double> lit{-1.0};
  CVideoControl& surface = window->Preview().VideoSurface();
  const int w = surface.width(), h = surface.height();
  window->Preview().Player().Renderer()->SetAfterDraw([&](const RenderState&) {
    double count = 0, total = 0;
    for (int y = 8; y < h; y += 16)
      for (int x = 8; x < w; x += 16) {
        unsigned char p[4] = {};
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
        count += (p[0] + p[1] + p[2]) > 72;
        ++total;
      }
    lit = count / total;
  });
  ASSERT_TRUE(WaitUntil([&] { return lit.load() >= 0; }));
  window->Preview().Player().Renderer()->SetAfterDraw(nullptr);
  EXPECT_GT(lit.load(), 0.25);
  testing_support::SaveScreenshot(*window, "converter_idle_dual_photo");
}

// Mean luma difference between a stitched photo and the simulator's
// panorama of the scene, inside the part the camera saw.
double DifferenceToTheScene(const QString& made, const QString& truthStem) {
  const QImage image = QImage(made).convertToFormat(QImage::Format_Grayscale8);
  const QImage truth = QImage(truthStem + "_truth.ppm").convertToFormat(QImage::Format_Grayscale8);
  const QImage mask = QImage(truthStem + "_mask.pgm").convertToFormat(QImage::Format_Grayscale8);
  // An image that cannot be loaded has no size and so does not fit the truth. The huge value then
  // reads as a very bad match instead of a perfect 0.
  if (image.size() != truth.size() || mask.size() != truth.size()) return 1e9;
  double sum = 0;
  double count = 0;
  for (int y = 0; y < image.height(); ++y) {
    const uchar* a = image.constScanLine(y);
    const uchar* t = truth.constScanLine(y);
    const uchar* m = mask.constScanLine(y);
    for (int x = 0; x < image.width(); ++x)
      if (m[x] > 128) {
        sum += std::abs(int(a[x]) - int(t[x]));
        ++count;
      }
  }
  // With no pixel inside the mask there is no mean to take; this also covers the case where none
  // of the three images could be loaded.
  return count > 0 ? sum / count : 1e9;
}

// Each rotation button and its radio turn the camera by their angle: a
// photo of a camera held that way gives the scene's panorama; the same
// photo taken as upright does not.
TEST_F(ConverterWindow, ConvertsAPhotoAtEachRotation) {
  Open();
  struct Case {
    CButtonEx* button;
    QRadioButton* radio;
    int photoDegrees;
    int chosenDegrees;
    bool matches;
  };
  using Ids = CCompositeDlg;
  const Case cases[] = {{&Button(Ids::kUpId), &Radio(Ids::kRadioUpId), 0, 0, true},
                        {&Button(Ids::kRightId), &Radio(Ids::kRadioRightId), 90, 90, true},
                        {&Button(Ids::kDownId), &Radio(Ids::kRadioDownId), 180, 180, true},
                        {&Button(Ids::kLeftId), &Radio(Ids::kRadioLeftId), 270, 270, true},
                        {&Button(Ids::kUpId), &Radio(Ids::kRadioUpId), 90, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.photoDegrees << " taken as " << c.chosenDegrees);
    const QString name = QString("converter_single_%1").arg(c.photoDegrees);
    Add(kSim + "/" + name + ".jpg");
    Click(*c.button);
    EXPECT_TRUE(c.radio->isChecked());
    EXPECT_EQ(window->Rotation(), c.chosenDegrees);
    const QString made = OutputNameBox().text();
    EXPECT_TRUE(made.startsWith(name + "_Nivaro360_")) << made.toStdString();
    const std::size_t boxes = dialogs.messageBoxes.size();
    Click(StartButton());
    ASSERT_TRUE(WaitUntil([&] { return dialogs.messageBoxes.size() > boxes; }));
    EXPECT_EQ(ProgressText().text(), "Image stitching done");
    EXPECT_EQ(dialogs.messageBoxes.back().text, kOpenOutput);
    EXPECT_EQ(dialogs.messageBoxes.back().title, "Finish");
    EXPECT_FALSE(StartButton().isEnabled());
    EXPECT_TRUE(AddButton().isEnabled()) << "settings unlocked";
    const double difference =
        DifferenceToTheScene(output + made, QString("%1/%2").arg(kSim, name));
    if (c.matches) EXPECT_LT(difference, kSceneBound);
    else EXPECT_GT(difference, kSceneBound);
  }
  EXPECT_EQ(dialogs.openedUrls.size(), 5u) << "OK in Finish opens the output directory";
  EXPECT_EQ(dialogs.openedUrls.front(), QUrl::fromLocalFile(output));
}

TEST_F(ConverterWindow, ASecondRunNamesItsOutputOneHigher) {
  Open();
  Add(kSim + "/single_photo_1440x1080.jpg");
  Click(StartButton());
  ASSERT_TRUE(WaitUntil([&] { return ProgressText().text() == "Image stitching done"; }));
  // Start stays off after a success until a setting changes.
  EXPECT_FALSE(StartButton().isEnabled());
  QualityBox().setCurrentIndex(2);
  EXPECT_TRUE(StartButton().isEnabled());
  EXPECT_EQ(ProgressText().text(), "Progress:0.00% ");
  EXPECT_EQ(OutputNameBox().text(), "single_photo_1440x1080_Nivaro360_1.jpg");
  Click(StartButton());
  ASSERT_TRUE(WaitUntil([&] { return ProgressText().text() == "Image stitching done"; }));
  EXPECT_EQ(Outputs(), QStringList({"single_photo_1440x1080_Nivaro360_0.jpg",
                                    "single_photo_1440x1080_Nivaro360_1.jpg"}));
}

// A camera photo renamed by a phone or a file manager is known by its
// content: a photo, stitched, never "not captured by a qualified camera".
TEST_F(ConverterWindow, TakesARenamedCameraPhotoAsAPhoto) {
  const QString renamed[] = {root.path() + "/IMG_0001.jpeg", root.path() + "/IMG_0002.JPEG"};
  for (const QString& path : renamed)
    ASSERT_TRUE(QFile::copy(kSim + "/converter_single_0.jpg", path));
  Open();
  for (const QString& path : renamed) {
    SCOPED_TRACE(path.toStdString());
    const QString name = QFileInfo(path).completeBaseName();
    Add(path);
    EXPECT_TRUE(window->IsPhoto());
    EXPECT_EQ(OutputNameBox().text(), name + "_Nivaro360_0.jpg");
    dialogs.messageBoxes.clear();
    Click(StartButton());
    ASSERT_TRUE(WaitUntil([&] { return !dialogs.messageBoxes.empty(); }));
    EXPECT_EQ(MessageTexts(), QStringList{kOpenOutput});
    EXPECT_EQ(ProgressText().text(), "Image stitching done");
    const QString made = output + name + "_Nivaro360_0.jpg";
    EXPECT_LT(DifferenceToTheScene(made, kSim + "/converter_single_0"), kSceneBound);
  }
  EXPECT_EQ(Outputs(), QStringList({"IMG_0001_Nivaro360_0.jpg", "IMG_0002_Nivaro360_0.jpg"}));
}

// A camera photo cut short by a card or a copy: the job fails with its box,
// which says on a line of its own how much of the photo is there, and
// nothing is written.
TEST_F(ConverterWindow, ACutPhotoFailsSayingHowMuchOfItIsThere) {
  QFile whole(kSim + "/converter_single_0.jpg");
  ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
  const QByteArray bytes = whole.readAll();
  const QString cut = root.path() + "/cut.jpg";
  QFile part(cut);
  ASSERT_TRUE(part.open(QIODevice::WriteOnly));
  part.write(bytes.left(bytes.size() / 2));
  part.close();
  Open();
  Add(cut);
  ASSERT_TRUE(window->IsPhoto());
  dialogs.messageBoxes.clear();
  Click(StartButton());
  ASSERT_TRUE(WaitUntil([&] { return !dialogs.messageBoxes.empty(); }));
  const QStringList lines = MessageTexts().value(0).split('\n');
  ASSERT_EQ(lines.size(), 2) << MessageTexts().join('|').toStdString();
  EXPECT_EQ(lines[0], "This stitching is failed.");
  EXPECT_TRUE(QRegularExpression("^The photo is cut short: [0-9]+ of 1080 rows\\.$").match(lines[1]).hasMatch())
      << lines[1].toStdString();
  EXPECT_EQ(ProgressText().text(), "Image stitching failure");
  EXPECT_EQ(Outputs(), QStringList());
}

// Names from old cards and shares that are not UTF-8 (Latin-1, bytes
// 0xFF 0xFE) convert: the photo is read and the panorama written by the
// name's bytes, and only the name box shows U+FFFD.
TEST_F(ConverterWindow, ConvertsPhotosWhoseNamesAreNotUtf8) {
  const QByteArray names[] = {"caf\xE9", "\xFF\xFE"};
  Open();
  for (const QByteArray& name : names) {
    SCOPED_TRACE(name.toHex().toStdString());
    const QByteArray source = QFile::encodeName(root.path()) + "/" + name + ".jpg";
    ASSERT_TRUE(std::filesystem::copy_file((kSim + "/converter_single_0.jpg").toStdString(),
                                           source.toStdString()));
    Add(platform::DecodeFileName(source));
    EXPECT_TRUE(window->IsPhoto());
    const QString shownName = platform::DisplayText(platform::DecodeFileName(name));
    EXPECT_EQ(OutputNameBox().text(), shownName + "_Nivaro360_0.jpg");
    dialogs.messageBoxes.clear();
    Click(StartButton());
    ASSERT_TRUE(WaitUntil([&] { return !dialogs.messageBoxes.empty(); }));
    EXPECT_EQ(MessageTexts(), QStringList{kOpenOutput});
    const std::string made = QFile::encodeName(output).toStdString() + name.toStdString() + "_Nivaro360_0.jpg";
    ASSERT_TRUE(std::filesystem::is_regular_file(made)) << "named by the source's bytes";
    const QString copy = output + "made.jpg";
    std::filesystem::rename(made, copy.toStdString());
    EXPECT_LT(DifferenceToTheScene(copy, kSim + "/converter_single_0"), kSceneBound);
    QFile::remove(copy);
    std::filesystem::remove(source.toStdString());  // QTemporaryDir cannot name it
  }
}

TEST_F(ConverterWindow, RefusesFilesItCannotConvertAndNamesWhy) {
  // A panorama this system made: stitched already.
  QProcess convert;
  convert.start(QString(NIVARO_TEST_BINARY_DIR) + "/nivaro-convert",
                {"--output-dir", root.path(), kSim + "/dual_video_960x480_6s.mp4"});
  ASSERT_TRUE(convert.waitForFinished(60000));
  ASSERT_EQ(convert.exitCode(), 0) << convert.readAllStandardError().toStdString();
  const QString stitched = QString::fromUtf8(convert.readAllStandardOutput()).trimmed();
  ASSERT_NE(stitch::is_spherical_video(stitched.toUtf8().constData()), 0);
  // A photo of no camera.
  const QString plainPhoto = root.path() + "/plain.jpg";
  QImage plain(640, 320, QImage::Format_RGB32);
  plain.fill(Qt::darkCyan);
  ASSERT_TRUE(plain.save(plainPhoto));

  // A file gone since it was chosen: the system's reason.
  const QString gone = root.path() + "/gone.jpg";
  // A camera video cut short: its index, and the calibration in it, is lost.
  QFile whole(kSim + "/dual_video_960x480_6s.mp4");
  ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
  const QByteArray camera = whole.readAll();
  const QString cut = root.path() + "/cut.mp4";
  QFile cutFile(cut);
  ASSERT_TRUE(cutFile.open(QIODevice::WriteOnly) && cutFile.write(camera.left(camera.size() / 2)) > 0);
  cutFile.close();
  const QString cutText = QString("This file is damaged or incomplete: it ends at byte %1 of %2.")
                              .arg(camera.size() / 2)
                              .arg(camera.lastIndexOf("moov") - 4);

  Open();
  const struct {
    QString path;
    QString text;
  } cases[] = {{stitched, "This file is already stitched."},
               {kMedia + "/plain_320x180.mp4", kNotQualified},
               {plainPhoto, kNotQualified},
               {kSim + "/single_video_no_type.mp4", kNotQualified},
               {cut, cutText},
               {gone, "Cannot open \"" + gone + "\": No such file or directory."}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    dialogs.messageBoxes.clear();
    Add(c.path);
    // The preview has its say about a file first; Start then names why.
    QTest::qWait(300);
    dialogs.messageBoxes.clear();
    Click(StartButton());
    ASSERT_EQ(MessageTexts(), QStringList{c.text});
    EXPECT_TRUE(dialogs.messageBoxes[0].title.isEmpty());
    EXPECT_TRUE(StartButton().isEnabled()) << "nothing changes";
    EXPECT_TRUE(AddButton().isEnabled());
  }
  EXPECT_TRUE(Outputs().isEmpty());
}

TEST_F(ConverterWindow, WithoutAnOutputDirectoryStartIsRefused) {
  QFile empty(OutputDirectorySettingPath(temp));
  ASSERT_TRUE(empty.open(QIODevice::WriteOnly | QIODevice::Truncate));
  empty.close();
  Open();
  ASSERT_TRUE(window->OutputDirectory().isEmpty());
  Add(kSim + "/single_photo_1440x1080.jpg");
  Click(StartButton());
  EXPECT_EQ(MessageTexts(),
            QStringList{"No output directory is chosen. Please choose one with Browse."});
  EXPECT_FALSE(QFile::exists("single_photo_1440x1080_Nivaro360_0.jpg"));
  EXPECT_TRUE(StartButton().isEnabled());
}

TEST_F(ConverterWindow, WithoutTheConversionLibraryPhotosStillConvert) {
  Open(conversion::ConversionLibrary{});
  AddVideo(kSim + "/dual_video_960x480_6s.mp4");
  Click(StartButton());
  ASSERT_EQ(dialogs.messageBoxes.size(), 1u);
  EXPECT_TRUE(dialogs.messageBoxes[0].text.contains("libconvert.so"));
  EXPECT_FALSE(window->IsBusy());
  Add(kSim + "/single_photo_1440x1080.jpg");
  Click(StartButton());
  EXPECT_EQ(ProgressText().text(), "Image stitching done");
  EXPECT_EQ(Outputs(), QStringList{"single_photo_1440x1080_Nivaro360_0.jpg"});
}

// The output directory reaches the settings file on Close, and only then.
TEST_F(ConverterWindow, TheChosenOutputDirectoryIsSavedOnClose) {
  Open();
  const QString chosen = root.path() + "/chosen";
  ASSERT_TRUE(QDir().mkpath(chosen));
  dialogs.folderAnswers.push_back(chosen);
  Click(BrowseButton());
  EXPECT_EQ(OutputDirBox().text(), chosen + "/");
  EXPECT_EQ(LoadOutputDirectory(temp), output) << "not before Close";
  Click(OpenButton());
  EXPECT_EQ(dialogs.openedUrls, std::vector<QUrl>{QUrl::fromLocalFile(chosen + "/")});
  Click(CloseButton());
  ASSERT_TRUE(WaitUntil([&] { return !window->isVisible(); }));
  EXPECT_EQ(window->result(), QDialog::Accepted);
  QFile file(OutputDirectorySettingPath(temp));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.size(), 2 * (chosen.size() + 1));
  EXPECT_EQ(LoadOutputDirectory(temp), chosen + "/");
}

TEST_F(ConverterWindow, OpenNamesAMissingOutputDirectory) {
  Open();
  ASSERT_TRUE(QDir(output).removeRecursively());
  Click(OpenButton());
  ASSERT_EQ(dialogs.messageBoxes.size(), 1u);
  EXPECT_EQ(dialogs.messageBoxes[0].text, "Output Path does not exist.");
  EXPECT_EQ(dialogs.messageBoxes[0].title, "Error");
  EXPECT_TRUE(dialogs.openedUrls.empty());
}

// Escape and Enter take the Close button's way: the setting is saved.
TEST_F(ConverterWindow, EscapeAndEnterCloseThroughClose) {
  for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return}) {
    SCOPED_TRACE(key);
    Open();
    const QString chosen = root.path() + QString("/chosen%1/").arg(key);
    ASSERT_TRUE(QDir().mkpath(chosen));
    dialogs.folderAnswers.push_back(chosen);
    Click(BrowseButton());
    window->activateWindow();
    QTest::keyClick(window.get(), key);
    QCoreApplication::sendPostedEvents();
    ASSERT_TRUE(WaitUntil([&] { return !window->isVisible(); }));
    EXPECT_EQ(LoadOutputDirectory(temp), chosen);
  }
}

// The temporary folder is shared: when the settings file's name there is
// taken by something this user cannot replace, the setting lives in the
// per-user configuration folder instead.
TEST_F(ConverterWindow, ASettingsNameTakenInTheTemporaryFolderMovesTheSetting) {
  ASSERT_TRUE(QFile::remove(OutputDirectorySettingPath(temp)));
  ASSERT_TRUE(QDir().mkpath(OutputDirectorySettingPath(temp)));  // not a file of ours
  Open();
  dialogs.folderAnswers.push_back(output);
  Click(BrowseButton());
  Click(CloseButton());
  ASSERT_TRUE(WaitUntil([&] { return !window->isVisible(); }));
  EXPECT_TRUE(QFile::exists(root.path() + "/config/Nivaro Converter and Player/nivaroplayerglobal.ini"));
  Open();
  EXPECT_EQ(OutputDirBox().text(), output);
}

TEST_F(ConverterWindow, TheUploadButtonShowsThePagesAndOpensOnlyHttps) {
  testing_support::ScopedEnv youku("NIVARO_UPLOAD_URL_YOUKU", "file:///etc/passwd");
  Open();
  // Over a picture in the preview: the window stacks above its surface.
  Add(kSim + "/dual_photo_1920x960_plain.jpg");
  ASSERT_TRUE(WaitUntil([&] {
    return window->Preview().Player().Renderer() &&
           window->Preview().Player().Renderer()->Statistics().framesDrawn > 3;
  }));
  Click(UploadButton());
  ASSERT_TRUE(UploadWindow().isVisible());
  EXPECT_EQ(UploadWindow().size(), QSize(300, 150));
  testing_support::SaveScreenshot(*window, "converter_upload");
  Click(UploadWindow().Button(UploadService::kYoutube));
  EXPECT_FALSE(UploadWindow().isVisible());
  EXPECT_EQ(dialogs.openedUrls, std::vector<QUrl>{QUrl("https://www.youtube.com/upload")});
  Click(UploadButton());
  Click(UploadWindow().Button(UploadService::kYouku));
  EXPECT_EQ(dialogs.openedUrls.size(), 1u) << "a file address is not opened";
  ASSERT_EQ(dialogs.messageBoxes.size(), 1u);
  EXPECT_TRUE(dialogs.messageBoxes[0].text.contains("NIVARO_UPLOAD_URL_YOUKU"));
  Click(UploadButton());
  EXPECT_TRUE(UploadWindow().isVisible());
  Click(UploadButton());
  EXPECT_FALSE(UploadWindow().isVisible());
}

// ---- Video jobs ----------------------------------------------------------------

TEST_F(ConverterWindow, StopMidRunLeavesNoFileAndResetsTheTexts) {
  Open();
  AddVideo(kLongVideo);
  // Held partway until the stop, however fast the machine converts.
  window->Job().HoldProgress();
  Click(StartButton());
  EXPECT_TRUE(window->IsBusy());
  EXPECT_TRUE(StopButton().isEnabled());
  EXPECT_FALSE(AddButton().isEnabled()) << "settings locked";
  ASSERT_TRUE(WaitUntil([&] { return ProgressText().text() != "Progress:0.00% "; }));
  ASSERT_TRUE(WaitUntil([&] { return Partials().size() == 1; })) << "the library writes its output";
  EXPECT_EQ(Locks(), QStringList{".dual_video_960x480_60s_Nivaro360_0.mp4.lock"}) << "its name is held";
  EXPECT_EQ(Outputs().size(), 2u);
  Click(StopButton());
  EXPECT_EQ(ProgressText().text(), "Progress:0.00% ");
  EXPECT_TRUE(StartButton().isEnabled());
  EXPECT_FALSE(StopButton().isEnabled());
  ASSERT_TRUE(WaitIdle());
  QTest::qWait(100);
  EXPECT_TRUE(Outputs().isEmpty());
  EXPECT_EQ(ProgressText().text(), "Progress:0.00% ");
  EXPECT_EQ(TimeLeftText().text(), "Time Left:00:00:00");
  EXPECT_EQ(OutputNameBox().text(), "dual_video_960x480_60s_Nivaro360_0.mp4");
  EXPECT_TRUE(AddButton().isEnabled()) << "settings unlocked";
  EXPECT_TRUE(dialogs.messageBoxes.empty());
}

// The markers are on the preview's timeline, the player's, which shows the
// wait of a video that starts late (here 2 s before a 4 s video at 60
// frames a second, each showing its number): 50 to 100 percent keeps what
// the preview shows from 3 s to 6 s, frames 60 to 239.
TEST_F(ConverterWindow, TheMarkersKeepTheFramesThePreviewShowsBetweenThem) {
  using testing_support::command_output;
  using testing_support::quoted;
  const std::string scene = (root.path() + "/numbered_scene.mp4").toStdString();
  const std::string late = (root.path() + "/numbered_late.mp4").toStdString();
  int status = -1;
  command_output("ffmpeg -nostdin -v error -y -f lavfi -i " +
                     quoted(std::string("color=black:size=512x256:rate=60:duration=4,format=gray,") +
                            convert_test::kNumberStripes) +
                     " -c:v libx264 -qp 0 -preset ultrafast " + quoted(scene),
                 &status);
  ASSERT_EQ(status, 0);
  command_output(std::string(NIVARO_TEST_BINARY_DIR) +
                     "/nivaro-camera-sim --kind dual --media video --size 640x320 --duration 4"
                     " --fps 60 --scene-size 512x256 --first-timestamp 2 --scene " +
                     quoted(scene) + " --output " + quoted(late),
                 &status);
  ASSERT_EQ(status, 0);
  Open();
  AddVideo(QString::fromStdString(late));
  ASSERT_EQ(window->Preview().MediaLength(), 6000) << "the player's timeline holds the wait";
  testing_support::DragRangeThumb(window->Preview().RangeSlider(), true, 50);
  ASSERT_EQ(window->Preview().RangeStart(), 50);
  Click(StartButton());
  ASSERT_TRUE(WaitIdle());
  ASSERT_TRUE(WaitUntil([&] { return !dialogs.messageBoxes.empty(); }));
  EXPECT_EQ(MessageTexts(), QStringList{kOpenOutput});
  EXPECT_EQ(convert_test::frame_numbers((output + "numbered_late_Nivaro360_0.mp4").toStdString()),
            convert_test::frames_from(60, convert_test::kNumberedLastFrame));
}

// The video's length is read from the file: Start pressed right after Add,
// before the preview has handled anything of the file (no event is handled
// between the two presses), converts the whole video.
TEST_F(ConverterWindow, AVideoConvertsWithoutThePreviewHavingPlayed) {
  Open();
  dialogs.openFileAnswers.push_back({kSim + "/dual_video_960x480_6s.mp4"});
  QTest::mouseClick(&AddButton(), Qt::LeftButton);
  ASSERT_FALSE(window->Preview().LengthKnown()) << "the preview has not played";
  dialogs.messageBoxAnswers = {platform::DialogResult::Cancel};  // Finish: do not open the folder
  Click(StartButton());
  ASSERT_TRUE(WaitIdle());
  ASSERT_TRUE(WaitUntil([&] { return !dialogs.messageBoxes.empty(); }));
  EXPECT_EQ(MessageTexts(), QStringList{kOpenOutput});
  const std::string made = (output + "dual_video_960x480_6s_Nivaro360_0.mp4").toStdString();
  const std::string probed = testing_support::command_output(
      "ffprobe -v error -show_entries format=duration -of csv=p=0 " + testing_support::quoted(made));
  const double seconds = std::strtod(probed.c_str(), nullptr);
  // All of the 6 s: a range cut from a wrong length would be off by far more.
  EXPECT_NEAR(seconds, 6.0, 0.1);
}

// The jobs stitch with the calibration the check read at Start: a block
// spoilt after Start, before the job runs, is not read again.
TEST_F(ConverterWindow, AJobStitchesWithTheCalibrationReadAtStart) {
  Open();
  const struct {
    QString camera, source, made;
  } cases[] = {{"/dual_video_960x480_6s.mp4", "/camera.mp4", "camera_Nivaro360_0.mp4"},
               {"/dual_photo_1920x960_plain.jpg", "/camera.jpg", "camera_Nivaro360_0.jpg"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source.toStdString());
    const QString source = root.path() + c.source;
    ASSERT_TRUE(QFile::copy(kSim + c.camera, source));
    dialogs.messageBoxes.clear();
    dialogs.openFileAnswers.push_back({source});
    QTest::mouseClick(&AddButton(), Qt::LeftButton);
    dialogs.messageBoxAnswers = {platform::DialogResult::Cancel};  // Finish: do not open the folder
    // Start checks the file at once and posts the job for the next turn of
    // the event loop.
    QTest::mouseClick(&StartButton(), Qt::LeftButton, {}, StartButton().rect().center());
    ASSERT_FALSE(window->IsBusy()) << "the job is not posted yet";
    ASSERT_TRUE(testing_support::spoil_calibration_marker(source.toStdString()));
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(WaitUntil([&] { return !dialogs.messageBoxes.empty(); }));
    EXPECT_EQ(MessageTexts(), QStringList{kOpenOutput});
    EXPECT_TRUE(QFileInfo::exists(output + c.made));
  }
}

TEST_F(ConverterWindow, CloseDuringARunAsksAndCancelsOnlyOnOk) {
  Open();
  AddVideo(kLongVideo);
  // Held partway until the close, however fast the machine converts.
  window->Job().HoldProgress();
  Click(StartButton());
  ASSERT_TRUE(WaitUntil([&] { return Partials().size() == 1 && window->Job().ProgressHeld(); }));
  dialogs.messageBoxAnswers = {platform::DialogResult::Cancel};
  Click(CloseButton());
  ASSERT_EQ(MessageTexts(), QStringList{"Do you want to cancel the stitching?"});
  QTest::qWait(200);
  EXPECT_TRUE(window->isVisible());
  EXPECT_TRUE(window->IsBusy()) << "Cancel keeps the job";

  dialogs.messageBoxAnswers = {platform::DialogResult::Ok};
  QElapsedTimer clock;
  clock.start();
  Click(CloseButton());
  ASSERT_TRUE(WaitUntil([&] { return !window->isVisible(); }, 10000));
  EXPECT_LT(clock.elapsed(), 5000);
  EXPECT_FALSE(window->IsBusy());
  EXPECT_TRUE(Outputs().isEmpty());
  EXPECT_EQ(dialogs.messageBoxes.size(), 2u) << "no message after the prompt";
  EXPECT_EQ(LoadOutputDirectory(temp), output);
}

TEST_F(ConverterWindow, AFailedRunSaysSoAndLetsTheUserRetry) {
  Open();
  AddVideo(kSim + "/dual_video_960x480_6s.mp4");
  ASSERT_TRUE(QDir(output).removeRecursively());  // the library cannot create its output
  Click(StartButton());
  ASSERT_TRUE(WaitIdle());
  ASSERT_TRUE(WaitUntil([&] { return !dialogs.messageBoxes.empty(); }));
  EXPECT_EQ(MessageTexts(), QStringList{"Failed to create output file."});
  EXPECT_TRUE(StartButton().isEnabled());
  EXPECT_FALSE(StopButton().isEnabled());
  EXPECT_EQ(ProgressText().text(), "Progress:0.00% ");
}

// ---- A job that ends under the cancel prompt -----------------------------------

const char* const kCancelStitching = "Do you want to cancel the stitching?";

// The real conversion library, whose run returns only once the test opens
// the gate: the job ends exactly when a case needs it to.
struct HeldLibrary {
  static inline std::mutex lock;
  static inline std::condition_variable changed;
  static inline bool open = true;
  static inline conversion::ConversionLibrary real;

  static int SynthTrans(int argc, char** argv, int rotation, int reserved, int high) {
    const int result = real.synth_trans(argc, argv, rotation, reserved, high);
    std::unique_lock guard(lock);
    changed.wait(guard, [] { return open; });
    return result;
  }
  static conversion::ConversionLibrary Closed() {
    real = conversion::LoadConversionLibrary();
    conversion::ConversionLibrary held = real;
    held.synth_trans = &SynthTrans;
    SetOpen(false);
    return held;
  }
  static void SetOpen(bool value) {
    {
      std::lock_guard guard(lock);
      open = value;
    }
    changed.notify_all();
  }
};

class ConverterWindowEndingUnderThePrompt : public ConverterWindow {
 protected:
  void TearDown() override {
    HeldLibrary::SetOpen(true);  // a job still held ends, so the window can go
    ConverterWindow::TearDown();
  }
  // A video job runs, held from ending.
  void StartHeldJob() {
    Open(HeldLibrary::Closed());
    AddVideo(kSim + "/dual_video_960x480_6s.mp4");
    Click(StartButton());
    ASSERT_TRUE(window->IsBusy());
    dialogs.messageBoxes.clear();
  }
  // Lets the job end, and waits without handling events until its end is
  // reported to the window.
  bool EndTheJobUnseen() {
    HeldLibrary::SetOpen(true);
    for (int i = 0; i < 60000 && !window->JobEndWaiting(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return window->JobEndWaiting();
  }
  QString Converted() const { return output + "dual_video_960x480_6s_Nivaro360_0.mp4"; }
};

// The user has not answered when the job ends: the prompt goes, the end
// is shown once after it, and the window stays.
TEST_F(ConverterWindowEndingUnderThePrompt, TheEndWithdrawsThePromptAndIsShownOnceAfterIt) {
  StartHeldJob();
  int boxesShownAtTheEnd = -1;
  dialogs.whileMessageBoxShown = [&](const platform::MessageBoxRequest& box) {
    if (box.text == kCancelStitching) {
      HeldLibrary::SetOpen(true);
      WaitUntil([&] { return !dialogs.withdrawnBoxes.empty() || dialogs.messageBoxes.size() > 1; },
                60000);
    } else {
      boxesShownAtTheEnd = dialogs.messageBoxesShown;
    }
  };
  dialogs.messageBoxAnswers = {platform::DialogResult::Cancel};  // the Finish box: stay
  Click(CloseButton());
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(MessageTexts(), QStringList({kCancelStitching, kOpenOutput}));
  EXPECT_EQ(dialogs.withdrawnBoxes, std::vector<QString>{kCancelStitching});
  EXPECT_EQ(boxesShownAtTheEnd, 1) << "the end is shown after the prompt, not over it";
  EXPECT_TRUE(window->isVisible());
  EXPECT_FALSE(window->IsBusy());
  EXPECT_EQ(ProgressText().text(), "Progress:100% ");
  EXPECT_TRUE(QFile::exists(Converted()));
  EXPECT_TRUE(dialogs.openedUrls.empty());
}

// The job ended while the user was answering "yes": the answer came too
// late to cancel anything, so the end is shown and the window stays.
TEST_F(ConverterWindowEndingUnderThePrompt, AnAnswerAfterTheEndShowsTheEndAndKeepsTheWindow) {
  StartHeldJob();
  dialogs.whileMessageBoxShown = [&](const platform::MessageBoxRequest& box) {
    if (box.text == kCancelStitching) {
      EXPECT_TRUE(EndTheJobUnseen());
    }
  };
  dialogs.messageBoxAnswers = {platform::DialogResult::Ok, platform::DialogResult::Cancel};
  Click(CloseButton());
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(MessageTexts(), QStringList({kCancelStitching, kOpenOutput}));
  EXPECT_TRUE(dialogs.withdrawnBoxes.empty()) << "answered before the window heard of the end";
  EXPECT_TRUE(window->isVisible());
  EXPECT_FALSE(window->IsBusy());
  EXPECT_TRUE(QFile::exists(Converted()));
}

// "Yes" while the job still ran: the window closes, and an end reported
// before the cancel reached the job shows nothing over a closed window.
TEST_F(ConverterWindowEndingUnderThePrompt, AYesBeforeTheEndClosesAndShowsNothingMore) {
  StartHeldJob();
  dialogs.whileMessageBoxShown = [&](const platform::MessageBoxRequest& box) {
    if (box.text != kCancelStitching) return;
    // Runs after the answer, before the window's own messages of it.
    QMetaObject::invokeMethod(qApp, [&] { EXPECT_TRUE(EndTheJobUnseen()); }, Qt::QueuedConnection);
  };
  dialogs.messageBoxAnswers = {platform::DialogResult::Ok};
  Click(CloseButton());
  ASSERT_TRUE(WaitUntil([&] { return !window->isVisible() && !window->JobEndWaiting(); }));
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(MessageTexts(), QStringList{kCancelStitching});
  EXPECT_FALSE(window->IsBusy());
  EXPECT_TRUE(QFile::exists(Converted())) << "a run that succeeded before the cancel is kept";
}

std::vector<QMessageBox*> ShownMessageBoxes() {
  std::vector<QMessageBox*> boxes;
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) boxes.push_back(box);
  return boxes;
}

// The same with the real boxes, found on the screen: the prompt is gone
// when the end's box comes up.
TEST_F(ConverterWindowEndingUnderThePrompt, TheRealPromptIsGoneWhenTheEndIsShown) {
  StartHeldJob();
  platform::SetDialogService(nullptr);
  int promptsSeen = 0, endsSeen = 0, endsOverThePrompt = 0;
  QElapsedTimer clock;
  clock.start();
  QTimer poll;
  poll.setInterval(10);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    QMessageBox* prompt = nullptr;
    QMessageBox* end = nullptr;
    for (QMessageBox* box : ShownMessageBoxes()) {
      if (box->text() == kCancelStitching) prompt = box;
      if (box->text() == kOpenOutput) end = box;
    }
    if (end) {
      ++endsSeen;
      endsOverThePrompt += prompt != nullptr;
      end->button(QMessageBox::Cancel)->click();
    } else if (prompt && (endsSeen > 0 || clock.elapsed() > 60000)) {
      prompt->button(QMessageBox::Cancel)->click();  // left over: keep the test going
    } else if (prompt && promptsSeen++ == 0) {
      HeldLibrary::SetOpen(true);
    }
  });
  poll.start();
  Click(CloseButton());
  ASSERT_TRUE(WaitUntil([&] { return endsSeen > 0 && ShownMessageBoxes().empty(); }, 60000));
  poll.stop();
  platform::SetDialogService(&dialogs);
  EXPECT_GT(promptsSeen, 0);
  EXPECT_EQ(endsSeen, 1);
  EXPECT_EQ(endsOverThePrompt, 0);
  EXPECT_TRUE(window->isVisible());
  EXPECT_FALSE(window->IsBusy());
}

// ---- Folders and pages that nothing can open -------------------------------------

TEST_F(ConverterWindow, AFolderOrPageThatCannotBeOpenedIsNamed) {
  dialogs.openUrlFails = true;
  const QString folderText = "Could not open " + output + ": no program is set to open folders.";
  Open();
  Click(OpenButton());
  EXPECT_EQ(MessageTexts(), QStringList{folderText});
  // OK in the Finish box of a photo.
  Add(kSim + "/single_photo_1440x1080.jpg");
  dialogs.messageBoxes.clear();
  Click(StartButton());
  ASSERT_TRUE(WaitUntil([&] { return dialogs.messageBoxes.size() >= 2; }));
  EXPECT_EQ(MessageTexts(), QStringList({kOpenOutput, folderText}));
  // An upload page.
  dialogs.messageBoxes.clear();
  Click(UploadButton());
  Click(UploadWindow().Button(UploadService::kYoutube));
  EXPECT_FALSE(UploadWindow().isVisible());
  EXPECT_EQ(MessageTexts(),
            QStringList{"Could not open https://www.youtube.com/upload: no program is set to open "
                        "web pages."});
  EXPECT_EQ(dialogs.openedUrls.size(), 3u);
}

}  // namespace
