/*
 * Runs the converter window from choosing a file to the finished panorama. SelectSource or
 * TakeFromPlayer sets the source, OnStart checks it and posts a job message to the window itself,
 * and OnPhotoJob or OnVideoJob then gathers the locked settings and begins the work. A photo
 * blocks the window's thread until it is done; the video worker leaves its reports in a
 * mutex-guarded mailbox and posts a message, so the widgets are updated on the window's thread.
 * RefreshOutputName is the common reset: progress back to 0 and Start available again. Closing
 * goes through OnClose, which settles a running job before a posted message ends the modal run.
 */
#include "converter/composite_dlg.h"

#include <QDir>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QUrl>
#include <cstdio>

#include "converter/converter_messages.h"
#include "converter/output_directory_setting.h"
#include "converter/output_naming_qt.h"
#include "converter/progress_estimate.h"
#include "converter/refusal_texts.h"
#include "converter/source_check.h"
#include "mediainfo/media_length.h"
#include "platform/dialog_service.h"
#include "platform/text_encoding.h"
#include "player/media_files.h"
#include "skin/skin_fonts.h"
#include "skin/skin_image.h"
#include "skin/skin_painter.h"

using namespace converter;

const char* const CCompositeDlg::kOpenFilter = kMediaFilesFilter;

namespace {

constexpr QRgb kWindowFill = 0xFFEDEDED;
constexpr QRgb kLineColour = 0xFFB1B1B1;
// Also the height of the drag zone: mousePressEvent starts moving the window for a press at y <=
// 30, so a change here alters both the painting and the dragging.
constexpr int kTitleHeight = 30;
constexpr int kTitleCornerWidth = 42;
const char* const kTitle = "Converter";

// Skin images.
constexpr int kTitleBandImage = 158;
constexpr int kTitleLeftImage = 189;
constexpr int kTitleRightImage = 188;
constexpr int kDisabledImage = 399;

const char* const kNotQualifiedText = kNotQualifiedCameraText;
const char* const kPhotoDoneText = "Image stitching done";
const char* const kPhotoFailedText = "Image stitching failure";
const char* const kPhotoFailedBoxText = "This stitching is failed.";
const char* const kOpenOutputText = "Do you want to open the output directory?";
const char* const kFinishTitle = "Finish";
const char* const kCancelStitchingText = "Do you want to cancel the stitching?";
const char* const kNoOutputPathText = "Output Path does not exist.";
const char* const kSelectOutputTitle = "Select Output Directory";

// Texts of the refusals the window adds: each names what is missing.
const char* const kNoOutputDirText =
    "No output directory is chosen. Please choose one with Browse.";
const char* const kNoConversionLibraryText =
    "Videos cannot be converted: the conversion library libconvert.so could not be loaded. "
    "Photos can still be converted.";
const char* const kJobNotStartedText =
    "The video job could not be started (a path cannot be passed to the conversion library, "
    "or the system is out of resources).";
const char* const kLengthUnknownText = "The length of this video cannot be read.";

// The failed photo job's box: its text, and on a line of its own what is
// wrong with the source when it is damaged ("The photo is cut short: 412
// of 1920 rows.").
QString PhotoFailureBoxText(const std::string& damage) {
  // The empty case has to leave before the first letter is raised, because reason[0] needs at
  // least one character. With "the photo is cut short: 412 of 1920 rows" the box reads "This
  // stitching is failed." and, on the next line, "The photo is cut short: 412 of 1920 rows."
  QString reason = QString::fromStdString(damage);
  if (reason.isEmpty()) return kPhotoFailedBoxText;
  reason[0] = reason[0].toUpper();
  return QString(kPhotoFailedBoxText) + "\n" + reason + ".";
}

QBrush ButtonBrush() { return QBrush(QColor::fromRgb(kWindowFill)); }

// lastIndexOf gives -1 when there is no slash, so mid(0) returns the whole string: "clip.mp4"
// stays as it is and "/a/clip.mp4" gives "clip.mp4". A path that ends in a slash gives an empty
// name.
QString FileNameOf(const QString& path) { return path.mid(path.lastIndexOf(u'/') + 1); }

// A path shown from its start, where a long one differs least.
void ShowText(QLineEdit& box, const QString& text) {
  box.setText(text);
  box.setCursorPosition(0);
}

// The video worker calls this from its own thread as well as the window's handlers from theirs, so
// whatever it is built on must stay usable off the window's thread.
void Post(QObject* target, unsigned message, platform::WParam wParam = 0,
          platform::LParam lParam = 0) {
  platform::PostWindowMessage(target, message, wParam, lParam);
}

}  // namespace

// The order of the steps in the body matters. Controls get their initial values before the signals
// are connected, the first refresh comes before Start is greyed, and the window gets its size
// before it is centred. The conversion library description is copied into conversion_, so OnStart
// can ask it later without the caller's object.
CCompositeDlg::CCompositeDlg(QWidget* parent, const QString& tempDirectory,
                             const conversion::ConversionLibrary& conversion)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint),
      minButton(this), closeButton(this), addButton(this), uploadButton(this),
      startButton(this), stopButton(this), upButton(this), downButton(this),
      leftButton(this), rightButton(this), radioUp(this), radioDown(this), radioLeft(this),
      radioRight(this), qualityBox(this), outputDirBox(this), outputNameBox(this),
      browseButton(this), openButton(this), progressText(this), timeLeftText(this),
      rotationLabel("Please select the rotation:", this), qualityLabel("Video Quality:", this),
      outputPathLabel("Output Path:", this), outputNameLabel("Output Name:", this),
      levelLabel("Level", this), levelFields(this), levelToolButton("Level tool", this),
      preview(this), uploadWindow(this), tempDirectory_(tempDirectory), conversion_(conversion),
      job_(conversion, *this) {
  setObjectName(QString::number(kTemplateId));
  setModal(true);
  // Qt then does not erase the background before painting, so paintEvent has to cover the whole
  // window itself; its first fill does that.
  setAttribute(Qt::WA_OpaquePaintEvent);
  skin::LoadSkinImage(kTitleBandImage, titleBand_);
  skin::LoadSkinImage(kTitleLeftImage, titleLeft_);
  skin::LoadSkinImage(kTitleRightImage, titleRight_);

  // Initialisation, in the window's order.
  BuildControls();
  // Runs after BuildControls and before ConnectControls. Filling the quality box changes its
  // index, and with the signals connected earlier that would already call RefreshOutputName.
  SkinButtons();
  ConnectControls();
  RefreshOutputName();
  // Has to follow RefreshOutputName, which enables Start near its end. With no file chosen yet the
  // button begins greyed, and the next refresh enables it.
  startButton.setEnabled(false);
  preview.show();
  CreateUploadWindow();
  LayoutConverter();
  m_strOutputDir = LoadOutputDirectory(tempDirectory_);
  ShowText(outputDirBox, m_strOutputDir);
  setWindowTitle(kTitle);
  resize(kWidth, kHeight);
  // Centres on the parent's screen, or on the primary screen without a parent; with no screen at
  // all the window is not moved. rect() must already have the final size. On a 1920 x 1080 area at
  // the origin the centres are (959, 539) and (329, 337), so the window goes to (630, 202).
  if (QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
  LayoutConverter();
}

CCompositeDlg::~CCompositeDlg() {
  // A job still running is cancelled and its partial output removed before
  // the window's parts go (the job is the first member to be destroyed).
  job_.CancelForClose();
}

void CCompositeDlg::BuildControls() {
  // Each control's numeric id becomes its object name as decimal text, for example "1157" for
  // Start, which is how the owner and tests find it. A control added to the window needs its row
  // here to be found the same way.
  const std::pair<QWidget*, int> ids[] = {
      {&minButton, kMinId},           {&closeButton, kCloseId},
      {&addButton, kAddId},           {&uploadButton, kUploadId},
      {&startButton, kStartId},       {&stopButton, kStopId},
      {&upButton, kUpId},             {&downButton, kDownId},
      {&leftButton, kLeftId},         {&rightButton, kRightId},
      {&radioUp, kRadioUpId},         {&radioDown, kRadioDownId},
      {&radioLeft, kRadioLeftId},     {&radioRight, kRadioRightId},
      {&qualityBox, kQualityId},      {&outputDirBox, kOutputDirId},
      {&outputNameBox, kOutputNameId}, {&browseButton, kBrowseId},
      {&openButton, kOpenId},         {&progressText, kProgressTextId},
      {&timeLeftText, kTimeLeftTextId}, {&rotationLabel, kRotationLabelId},
      {&qualityLabel, kQualityLabelId}, {&outputPathLabel, kOutputPathLabelId},
      {&outputNameLabel, kOutputNameLabelId}};
  for (const auto& [widget, id] : ids) widget->setObjectName(QString::number(id));
  levelLabel.setObjectName(kLevelLabelName);
  levelLabel.setBuddy(&levelFields.RollField());
  levelFields.setObjectName(kLevelFieldsName);
  levelToolButton.setObjectName(kLevelToolName);
  levelToolButton.setCheckable(true);
  levelToolButton.setFocusPolicy(Qt::NoFocus);  // Enter stays the window's

  qualityBox.addItems({"Low", "Medium", "High"});
  // Index 1 is "Medium" and matches the initial value of m_nQuality. The jobs receive the index
  // itself (0 Low, 1 Medium, 2 High), so the order of the items is part of what they are told.
  qualityBox.setCurrentIndex(1);
  radioUp.setChecked(true);
  for (QLineEdit* box : {&outputDirBox, &outputNameBox}) {
    box->setReadOnly(true);
    box->setFocusPolicy(Qt::ClickFocus);  // no selected text at opening
  }
  for (QLabel* text : {&progressText, &timeLeftText}) text->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  // The window handles Enter and Escape itself; nothing takes focus from
  // the keyboard by surprise.
  for (CButtonEx* button : {&minButton, &closeButton, &upButton, &downButton, &leftButton,
                            &rightButton})
    button->setFocusPolicy(Qt::NoFocus);
}

void CCompositeDlg::SkinButtons() {
  const QBrush brush = ButtonBrush();
  const skin::BackgroundSlice middleColumn{};
  minButton.SetFrameImages(131, skin::kHoverFrameImage, 131, kTitleBandImage, middleColumn);
  closeButton.SetFrameImages(129, skin::kHoverFrameImage, 129, kTitleBandImage, middleColumn);
  minButton.SetFrameMode(true);
  closeButton.SetFrameMode(true);
  // One row of the table below: the four numbers are skin image ids for the normal, hovered,
  // pressed and disabled state, in the order SetImagesWithDisabled takes them.
  struct Captioned {
    CButtonEx* button;
    const char* caption;
    int normal, hover, pressed, disabled;
    QColor colour;
  };
  const Captioned captioned[] = {
      {&startButton, "Start", 439, 438, 440, 437, Qt::white},
      {&stopButton, "Stop", 439, 438, 440, 437, Qt::white},
      {&addButton, "Add", 439, 438, 440, 437, Qt::white},
      {&browseButton, "Browse", 353, 352, 351, kDisabledImage, Qt::black},
      {&openButton, "Open", 353, 352, 351, kDisabledImage, Qt::black},
  };
  for (const Captioned& c : captioned) {
    c.button->SetImagesWithDisabled(brush, c.normal, c.hover, c.pressed, c.disabled);
    c.button->SetCaption(c.caption);
    c.button->setText(c.caption);
    c.button->SetCaptionColour(c.colour);
    c.button->SetCaptionShown(true);
  }
  uploadButton.SetImagesWithDisabled(brush, 457, 458, 457, kDisabledImage);
  uploadButton.setText("Upload");
  const std::pair<CButtonEx*, int> rotations[] = {
      {&upButton, 422}, {&downButton, 423}, {&leftButton, 424}, {&rightButton, 425}};
  // One image for every state, disabled too: the arrows stay readable while
  // a job locks them.
  for (const auto& [button, image] : rotations)
    button->SetImagesWithDisabled(brush, image, image, image, image);
  upButton.setText("UP");
  downButton.setText("DOWN");
  leftButton.setText("LEFT");
  rightButton.setText("RIGHT");
  minButton.setText("Min");
  closeButton.setText("Close");
}

void CCompositeDlg::ConnectControls() {
  // The window is the context object of each connection, so Qt drops the connection when the
  // window is destroyed and no handler runs on a dead one.
  auto onClick = [this](CButtonEx& button, auto handler) {
    connect(&button, &QAbstractButton::clicked, this, handler);
  };
  onClick(minButton, [this] {
    // The owner is asked to minimise by message and the window then minimises itself; without a
    // parent just the second step happens.
    if (QWidget* owner = parentWidget()) Post(owner, UM_MINIMIZE_OWNER);
    showMinimized();
  });
  onClick(closeButton, [this] { OnClose(); });
  onClick(addButton, [this] { OnAddFiles(); });
  onClick(uploadButton, [this] { OnUpload(); });
  onClick(startButton, [this] { OnStart(); });
  onClick(stopButton, [this] { OnStop(); });
  onClick(browseButton, [this] { OnBrowse(); });
  onClick(openButton, [this] { OnOpenOutputDir(); });
  // The one place that ties each arrow and its radio button to an angle: up 0, right 90, down 180,
  // left 270. OnRotation compares against the same four values, so an angle changed here must
  // change there too.
  const std::tuple<CButtonEx*, QRadioButton*, int> rotations[] = {
      {&upButton, &radioUp, 0}, {&rightButton, &radioRight, 90},
      {&downButton, &radioDown, 180}, {&leftButton, &radioLeft, 270}};
  for (const auto& [button, radio, degrees] : rotations) {
    // degrees is a structured binding, which a lambda may not capture before C++20; the plain copy
    // can be captured by value and outlives the loop.
    const int d = degrees;
    connect(button, &QAbstractButton::clicked, this, [this, d] { OnRotation(d); });
    connect(radio, &QAbstractButton::clicked, this, [this, d] { OnRotation(d); });
  }
  // The refresh does more than show the name: it also enables Start again, so a file just
  // converted can be converted once more at another quality.
  connect(&qualityBox, &QComboBox::currentIndexChanged, this, [this] { RefreshOutputName(); });
  connect(&levelFields, &LevelFields::AnglesChanged, this, [this] { OnLevelTyped(); });
  connect(&levelToolButton, &QAbstractButton::toggled, &preview,
          &CTranscodePreviewDlg::SetLevelTool);
  connect(&preview, &CTranscodePreviewDlg::LevelDragged, this,
          [this](const stitch::ViewAngles& turn) { OnLevelDragged(turn); });
}

// The hidden upload pane is centred with the constants kWidth and kHeight, not the current size,
// because this runs before the constructor's resize.
void CCompositeDlg::CreateUploadWindow() {
  // Native, so that it stacks over the preview's native video surface.
  uploadWindow.setAttribute(Qt::WA_NativeWindow);
  uploadWindow.hide();
  uploadWindow.resize(CUploadDlg::kWidth, CUploadDlg::kHeight);
  uploadWindow.move((kWidth - CUploadDlg::kWidth) / 2, (kHeight - CUploadDlg::kHeight) / 2);
}

// Posted window messages arrive as Qt events. They are offered to WindowProc first, and an event
// that is not one of them goes on to QDialog.
bool CCompositeDlg::event(QEvent* e) {
  return platform::DispatchWindowMessage(*this, e) || QDialog::event(e);
}

// Turns each message into one handler call on the window's thread. Neither parameter is used: what
// a handler needs is in the members or in the mailbox by the time its message was posted. An
// unknown message is ignored, and the result is 0 in each case.
platform::LResult CCompositeDlg::WindowProc(unsigned message, platform::WParam,
                                            platform::LParam) {
  switch (message) {
    // The window's own.
    case UM_PHOTO_JOB: OnPhotoJob(); break;
    case UM_VIDEO_JOB: OnVideoJob(); break;
    case UM_CANCEL_JOB: OnCancelJob(); break;
    case UM_CLOSE_CONVERTER: done(QDialog::Accepted); break;
    // The preview pane's.
    case UM_REFRESH_OUTPUT:
      // A running job has its range already; the texts are its.
      if (!IsBusy()) RefreshOutputName();
      break;
    // The video job's.
    case UM_VIDEO_JOB_STARTED: OnVideoJobStartedHere(); break;
    case UM_VIDEO_JOB_ENDED: OnVideoJobEndedHere(); break;
    default: break;
  }
  return 0;
}

// ---- The source -------------------------------------------------------------

void CCompositeDlg::TakeFromPlayer(const QString& path, bool photo) {
  // Tested here as well as in SelectSource: otherwise, during a job, SelectSource would keep the
  // old source but the preview would still be reopened and the name and buttons refreshed.
  if (IsBusy()) return;
  SelectSource(photo, true, path);
  preview.OpenPreview(m_strSourcePath, m_bPhoto);
  RefreshOutputName();
}

// Sets the source and the kind of file together, since the output name, the check at Start and the
// choice of job all depend on m_bPhoto. Choosing the same path again keeps the Level values;
// another path resets them. With fromPlayer set it stops after storing, and TakeFromPlayer opens
// the preview and refreshes.
void CCompositeDlg::SelectSource(bool photo, bool fromPlayer, const QString& path) {
  if (IsBusy()) return;
  // The turn belongs to the file it was set for.
  if (path != m_strSourcePath) ResetLevel();
  m_bPhoto = photo;
  m_bFromPlayer = fromPlayer;
  m_strSourcePath = path;
  if (fromPlayer) return;
  RefreshOutputName();
  preview.OpenPreview(m_strSourcePath, m_bPhoto);
}

void CCompositeDlg::OnAddFiles() {
  if (preview.PlaybackState() < Playing) preview.RequestStop();
  const QStringList files =
      platform::Dialogs().OpenFiles(this, {QString::fromLatin1(kOpenFilter), false, QString()});
  // An empty list means that nothing was picked, and the current source stays as it was.
  if (files.isEmpty()) return;
  const QString path = files.first();
  SelectSource(IsStillImageFile(path), false, path);
}

// Joins the output directory and a source's file name by the shared naming function, with the kind
// taken from m_bPhoto; that member must therefore be set before the name is refreshed.
QString CCompositeDlg::BuildOutputPath(const QString& fileName) const {
  return ::BuildOutputPath(m_strOutputDir, fileName,
                           m_bPhoto ? OutputKind::kPhoto : OutputKind::kVideo);
}

// Called after each change that makes another conversion worthwhile: source, rotation, quality or
// turn. It clears the finished state, predicts the output's name and sets the buttons to "ready".
// Since it enables Start and disables Stop, WindowProc skips it while a job runs.
void CCompositeDlg::RefreshOutputName() {
  idleProgress_ = 0.0f;
  // Without a slash there is no chosen file, as at construction, and the name box keeps what it
  // shows.
  if (m_strSourcePath.contains(u'/')) {
    m_strOutputName = FileNameOf(BuildOutputPath(FileNameOf(m_strSourcePath)));
    ShowText(outputNameBox, platform::DisplayText(m_strOutputName));
  }
  UpdateProgressText();
  startButton.setEnabled(true);
  stopButton.setEnabled(false);
}

// ---- Start, the photo job and the video job ----------------------------------

void CCompositeDlg::OnStart() {
  // Stays false when the path has no UTF-8 form. The source then counts as not being a camera
  // file, and the later steps do not use the incomplete text.
  bool converted = false;
  const std::string source = platform::ToUtf8(m_strSourcePath, &converted);
  stitch::PanoramaSourceRecord record;
  const SourceCheck check =
      converted ? PrepareSource(source, m_bPhoto, record) : SourceCheck::kNotCameraFile;
  // Each refusal shows its box and leaves the window as it was: nothing has been locked or posted
  // yet, so the user can correct the setting and press Start again.
  const auto refuse = [this](const QString& text) {
    platform::Dialogs().MessageBox(this, {text, QString()});
  };
  if (check != SourceCheck::kReady) {
    // A file gone or locked since it was chosen: say so, not "not captured".
    if (const std::string problem = converted ? SourceReadProblemText(source) : std::string();
        !problem.empty())
      return refuse(QString::fromStdString(problem));
    refuse(converted ? QString::fromUtf8(SourceRefusalText(source, m_bPhoto))
                     : QString::fromLatin1(kNotQualifiedText));
    return;
  }
  // Refusals the window adds: without them the job would write into the
  // program's working directory, fail late, or cut the video wrongly.
  if (m_strOutputDir.isEmpty()) return refuse(kNoOutputDirText);
  // Just videos need the conversion library; a photo passes this test without it.
  if (!m_bPhoto && !conversion_.CanConvert()) return refuse(kNoConversionLibraryText);
  // The trim's percentages are of the length the preview shows, read
  // from the file: Start needs no playback first.
  if (!m_bPhoto) {
    // Kept in a member because OnVideoJob, which runs later from its message, hands the same
    // length and lead to the worker. A length of 0 or less is refused, as percentages of it would
    // mark no part of the video.
    videoTimeline_ = mediainfo::QueryPlayerTimeline(source);
    if (videoTimeline_.lengthMs <= 0) return refuse(kLengthUnknownText);
  }
  // The jobs stitch with the calibration the check read.
  checkedCalibration_ = CheckedCalibrationOf(record);

  startButton.setEnabled(false);
  // A photo job holds the window's thread, so a click on Stop could not be handled while it runs;
  // the button is enabled for videos alone.
  stopButton.setEnabled(!m_bPhoto);
  // The job starts from the message, after OnStart has returned to the event loop. That is why the
  // lock on the next line is in place before the job reads its settings.
  Post(this, m_bPhoto ? UM_PHOTO_JOB : UM_VIDEO_JOB);
  LockSettings();
}

void CCompositeDlg::OnPhotoJob() {
  // Must come before RunPhotoJob, which is const and takes the quality from this member rather
  // than from the box.
  m_nQuality = qualityBox.currentIndex();
  const ConversionOutcome outcome = RunPhotoJob();
  stopButton.setEnabled(false);
  // Unlocked before a box is shown, for success and failure alike, so the controls are usable
  // again once the box has closed.
  UnlockSettings();
  if (outcome.end != ConversionEnd::kConverted) {
    // The whole reason, as nivaro-convert gives it: the box keeps its text.
    const std::string source = platform::ToUtf8(m_strSourcePath, nullptr);
    std::fprintf(stderr, "%s: %s: %s\n", kTitle, source.c_str(), outcome.message.c_str());
    progressText.setText(kPhotoFailedText);
    // After a failure the same file may be tried again at once. After a success, further down,
    // Start is greyed until a changed setting or a new file calls RefreshOutputName.
    startButton.setEnabled(true);
    platform::Dialogs().MessageBox(this, {PhotoFailureBoxText(outcome.sourceDamage), QString()});
    return;
  }
  m_strOutputPath = platform::DecodeFileName(QByteArray::fromStdString(outcome.outputPath));
  progressText.setText(kPhotoDoneText);
  startButton.setEnabled(false);
  AskToOpenOutputDir();
}

// Runs the whole conversion before returning. It relies on checkedCalibration_, which OnStart
// filled from the file's record, so it belongs after a successful check. A path without a UTF-8
// form is reported as a failed outcome and takes the same way through OnPhotoJob as other
// failures.
ConversionOutcome CCompositeDlg::RunPhotoJob() const {
  ConversionRequest request;
  bool sourceOk = false;
  bool folderOk = false;
  request.sourcePath = platform::ToUtf8(m_strSourcePath, &sourceOk);
  request.outputDirectory = platform::ToUtf8(m_strOutputDir, &folderOk);
  request.rotation = m_nRotation;
  request.quality = m_nQuality;
  request.orient = Level();
  if (!sourceOk || !folderOk)
    return {ConversionEnd::kFailed, std::string(), "a path cannot be passed to the photo job",
            std::string()};
  return ConvertCheckedPhoto(request, checkedCalibration_);
}

// Copies all the worker needs into one struct, so the worker does not read widgets or members of
// the window. The timeline and the calibration were stored by OnStart just before this message was
// posted.
void CCompositeDlg::OnVideoJob() {
  m_nQuality = qualityBox.currentIndex();
  VideoJobInputs inputs;
  bool sourceOk = false;
  bool folderOk = false;
  inputs.sourcePath = platform::ToUtf8(m_strSourcePath, &sourceOk);
  inputs.outputDirectory = platform::ToUtf8(m_strOutputDir, &folderOk);
  inputs.quality = m_nQuality;
  inputs.rotation = m_nRotation;
  inputs.orient = Level();
  inputs.startPercent = preview.RangeStart();
  inputs.endPercent = preview.RangeEnd();
  // The preview's timeline is the player's: it shows a late start's wait.
  inputs.lengthMs = videoTimeline_.lengthMs;
  inputs.leadMs = videoTimeline_.leadMs;
  inputs.calibration = checkedCalibration_.calibration;
  // The tests run from left to right, so the job is posted only if both paths could be converted.
  // When one fails, the settings are unlocked and RefreshOutputName puts Start and Stop back,
  // because no end report will arrive to do it.
  if (!sourceOk || !folderOk || !job_.Post(inputs)) {
    UnlockSettings();
    RefreshOutputName();
    platform::Dialogs().MessageBox(this, {kJobNotStartedText, QString()});
    return;
  }
  startButton.setEnabled(false);
  stopButton.setEnabled(true);
}

// Worker thread: the reports wait in the mailbox for this window's thread.
void CCompositeDlg::OnVideoJobStarted(const std::string& outputPath) {
  {
    // The path is stored before the message is posted, so the window's thread finds it there, and
    // the inner block releases the lock before the post.
    std::lock_guard guard(mailboxLock_);
    startedOutput_ = outputPath;
  }
  Post(this, UM_VIDEO_JOB_STARTED);
}

// Also on the worker's thread. The outcome stays in the mailbox until OnVideoJobEndedHere takes
// it, which is what JobEndWaiting tests.
void CCompositeDlg::OnVideoJobFinished(const VideoJobOutcome& outcome) {
  {
    std::lock_guard guard(mailboxLock_);
    endedOutcome_ = outcome;
  }
  Post(this, UM_VIDEO_JOB_ENDED);
}

// Replaces the predicted name with that of the file the job really writes. The progress timer
// starts here and not at Start; until then the idle value is shown.
void CCompositeDlg::OnVideoJobStartedHere() {
  {
    std::lock_guard guard(mailboxLock_);
    m_strOutputPath = platform::DecodeFileName(QByteArray::fromStdString(startedOutput_));
  }
  m_strOutputName = FileNameOf(m_strOutputPath);
  ShowText(outputNameBox, platform::DisplayText(m_strOutputName));
  idleProgress_ = 0.0f;
  timers_.SetTimer(kTimerProgress, kProgressMs);
  ShowProgress(0.0f, 0);
}

bool CCompositeDlg::JobEndWaiting() const {
  std::lock_guard guard(mailboxLock_);
  return endedOutcome_.has_value();
}

void CCompositeDlg::OnVideoJobEndedHere() {
  // Under the cancel prompt the report waits in the mailbox: the prompt is
  // withdrawn first, and the end is shown when it has gone.
  if (cancelPrompt_) return cancelPrompt_->Withdraw();
  std::optional<VideoJobOutcome> outcome;
  {
    std::lock_guard guard(mailboxLock_);
    // The swap empties the mailbox under the lock. After a cancel prompt this method is called
    // directly while the posted message may still be on its way; that second call then finds
    // nothing and returns, so an end is shown once.
    outcome.swap(endedOutcome_);
  }
  if (!outcome) return;
  // Stopped before the cases below update the text: while this timer runs, UpdateProgressText
  // shows the job's own progress instead of idleProgress_.
  timers_.KillTimer(kTimerProgress);
  // The user chose to close: an end that came after that is not shown.
  if (closeConfirmed_) return;
  switch (outcome->end) {
    case VideoJobEnd::kStopped:
      // Resets progress, name and buttons in one call; the failed and converted cases set them one
      // by one because they leave a different state.
      RefreshOutputName();
      UnlockSettings();
      return;
    case VideoJobEnd::kFailed:
      idleProgress_ = 0.0f;
      startButton.setEnabled(true);
      UpdateProgressText();
      UnlockSettings();
      stopButton.setEnabled(false);
      platform::Dialogs().MessageBox(
          this, {QString::fromStdString(VideoJobFailureText(outcome->result)), QString()});
      return;
    case VideoJobEnd::kConverted:
      // The full 100 stays visible until the next RefreshOutputName sets it back to 0, and Start
      // stays greyed for the same time.
      idleProgress_ = 100.0f;
      startButton.setEnabled(false);
      UpdateProgressText();
      UnlockSettings();
      stopButton.setEnabled(false);
      AskToOpenOutputDir();
      return;
  }
}

void CCompositeDlg::AskToOpenOutputDir() {
  const platform::MessageBoxRequest request{kOpenOutputText, kFinishTitle,
                                            platform::MessageBoxButtons::OkCancel};
  // fromLocalFile builds the address, so characters in the directory's name that have a meaning in
  // a URL, such as '#', are taken literally.
  if (platform::Dialogs().MessageBox(this, request) == platform::DialogResult::Ok)
    platform::OpenUrlOrSayWhy(this, QUrl::fromLocalFile(m_strOutputDir));
}

// ---- Progress -----------------------------------------------------------------

void CCompositeDlg::OnTimer(int id) {
  if (id == kTimerProgress) UpdateProgressText();
}

void CCompositeDlg::UpdateProgressText() {
  // The running timer is the sign that the job's figures count. A caller that wants the idle value
  // shown has to kill the timer first, as OnStop and OnCancelJob do.
  if (timers_.IsRunning(kTimerProgress)) {
    const float percent = job_.Progress();
    ShowProgress(percent, job_.UpdateSecondsLeft());
  } else {
    ShowProgress(idleProgress_, 0);
  }
}

void CCompositeDlg::ShowProgress(float percent, int secondsLeft) {
  progressText.setText(QString::fromStdString(ProgressText(percent)));
  timeLeftText.setText(QString::fromStdString(TimeLeftText(secondsLeft)));
}

// ---- Stop and close -------------------------------------------------------------

void CCompositeDlg::OnStop() {
  if (m_bPhoto) return;
  // The order counts: with the timer gone, UpdateProgressText below shows 0 and not the job's last
  // percentage. The settings are not unlocked here; that waits for the end report in
  // OnVideoJobEndedHere.
  timers_.KillTimer(kTimerProgress);
  job_.Stop();
  idleProgress_ = 0.0f;
  UpdateProgressText();
  startButton.setEnabled(true);
  stopButton.setEnabled(false);
}

// Does not close the window directly. The close event and Escape reach it through reject(), and
// since the window is still visible when it returns, QDialog ignores that event; the end comes
// with the posted message. The output directory is saved even if the user then keeps the job
// running, and a failed save is logged without holding up the close.
void CCompositeDlg::OnClose() {
  if (!m_strOutputDir.isEmpty() && !SaveOutputDirectory(tempDirectory_, m_strOutputDir))
    std::fprintf(stderr, "The output directory setting could not be saved.\n");
  if (IsBusy()) {
    if (AskToCancelTheJob() != CancelAnswer::kCancelAndClose) return;
    // Posted ahead of the close message, so the job is cancelled and its partial output removed
    // before done() ends the modal run.
    Post(this, UM_CANCEL_JOB);
  }
  // From here on an end report is taken from the mailbox but not shown, so no box opens over a
  // window that is about to go.
  closeConfirmed_ = true;
  Post(this, UM_CLOSE_CONVERTER);
}

// The prompt is modal and the job's end can arrive while it runs: the end
// withdraws it (its question is moot) and is shown once after it, and the
// window stays. An end already reported when the user answered counts the
// same: the job ended before the answer could cancel it.
CCompositeDlg::CancelAnswer CCompositeDlg::AskToCancelTheJob() {
  // Lives on this stack frame, and cancelPrompt_ points to it just while the box is open.
  platform::MessageBoxWithdrawal withdrawal;
  platform::MessageBoxRequest request{kCancelStitchingText, QString(),
                                      platform::MessageBoxButtons::OkCancel};
  request.withdrawal = &withdrawal;
  cancelPrompt_ = &withdrawal;
  const platform::DialogResult answer = platform::Dialogs().MessageBox(this, request);
  // Cleared before the mailbox is looked at. Left set, OnVideoJobEndedHere would try to withdraw a
  // box that has gone and return without showing the end, and the pointer would outlive its
  // target.
  cancelPrompt_ = nullptr;
  if (JobEndWaiting()) {
    OnVideoJobEndedHere();
    return CancelAnswer::kJobEnded;
  }
  // Reached with the job still running. Any answer other than Ok, including a dismissed box, keeps
  // it running and the window open.
  return answer == platform::DialogResult::Ok ? CancelAnswer::kCancelAndClose
                                              : CancelAnswer::kKeepRunning;
}

// However the modal run ends, the preview lets go of its engine while the
// window is still shown.
void CCompositeDlg::done(int result) {
  preview.ReleasePlayback();
  QDialog::done(result);
}

// Stops the job and waits until it has ended and its partial output is
// gone. The worker needs nothing from this thread to end.
void CCompositeDlg::OnCancelJob() {
  if (m_bPhoto || !IsBusy()) return;
  timers_.KillTimer(kTimerProgress);
  // Blocks the window's thread until the worker has ended, so the close message behind it finds no
  // job.
  job_.CancelForClose();
  idleProgress_ = 0.0f;
  UpdateProgressText();
  startButton.setEnabled(true);
  stopButton.setEnabled(false);
}

// Escape, Enter and the window manager's close all take the Close button's
// way: the setting is saved and a running job is cancelled first.
void CCompositeDlg::reject() { OnClose(); }

// Handles Enter itself because QDialog would answer it by pressing a default push button. Keys not
// named here go on to QDialog.
void CCompositeDlg::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Enter in a Level field takes the typed value (the field has done
      // so); it does not close the window under the user's typing.
      if (levelFields.isAncestorOf(focusWidget())) {
        event->accept();
        return;
      }
      // Enter outside the Level fields closes the window just as Escape does.
      [[fallthrough]];
    case Qt::Key_Escape:
      OnClose();
      event->accept();
      return;
    default:
      QDialog::keyPressEvent(event);
  }
}

// ---- Settings -------------------------------------------------------------------

void CCompositeDlg::LockSettings() { SetSettingsEnabled(false); }

void CCompositeDlg::UnlockSettings() { SetSettingsEnabled(true); }

// Covers the controls whose values a job has taken or that would change its source. Start and Stop
// are set separately by each caller, since their state differs between a stopped, a failed and a
// finished job; Open, minimise and close stay usable.
void CCompositeDlg::SetSettingsEnabled(bool enabled) {
  for (QWidget* control : std::initializer_list<QWidget*>{
           &addButton, &uploadButton, &upButton, &downButton, &leftButton, &rightButton,
           &radioUp, &radioDown, &radioLeft, &radioRight, &qualityBox, &browseButton,
           &levelFields, &levelToolButton})
    control->setEnabled(enabled);
  // No drag changes the turn of a running job's preview.
  preview.SetLevelTool(enabled && levelToolButton.isChecked());
}

void CCompositeDlg::OnRotation(int degrees) {
  RefreshOutputName();
  // The four radio buttons share a parent and exclude one another, so Qt ignores unchecking the
  // checked one; checking the new one releases it. From 0 to 90, the first line has no effect and
  // the second moves the mark. setChecked does not emit clicked, so this method is not entered
  // again.
  radioUp.setChecked(degrees == 0);
  radioRight.setChecked(degrees == 90);
  radioDown.setChecked(degrees == 180);
  radioLeft.setChecked(degrees == 270);
  m_nRotation = degrees;
  preview.SetRotation(degrees);
}

// The preview shows the values as the fields hold them (rounded to their
// decimals), which is what the job gets.
void CCompositeDlg::OnLevelTyped() {
  preview.SetLevel(Level());
  RefreshOutputName();
}

void CCompositeDlg::OnLevelDragged(const stitch::ViewAngles& turn) {
  // The fields are set first and read back by OnLevelTyped, so a dragged turn is rounded exactly
  // as a typed one before the preview shows it.
  levelFields.SetAngles(turn);
  OnLevelTyped();
}

void CCompositeDlg::ResetLevel() {
  // Sets fields and preview to zero without a refresh, because both ways through SelectSource are
  // followed by RefreshOutputName.
  levelFields.SetAngles({});
  preview.SetLevel({});
}

void CCompositeDlg::OnBrowse() {
  // An empty answer keeps the old directory. The closing slash is added once: "/data/out" becomes
  // "/data/out/", while "/" stays as it is. The choice is written to the settings file later, in
  // OnClose.
  QString chosen = platform::Dialogs().PickFolder(this, kSelectOutputTitle, m_strOutputDir);
  if (chosen.isEmpty()) return;
  if (!chosen.endsWith(u'/')) chosen += u'/';
  m_strOutputDir = chosen;
  ShowText(outputDirBox, m_strOutputDir);
}

void CCompositeDlg::OnOpenOutputDir() {
  // The directory may have been removed since it was chosen, so it is looked up again at each
  // click.
  if (!m_strOutputDir.isEmpty() && QDir(m_strOutputDir).exists())
    platform::OpenUrlOrSayWhy(this, QUrl::fromLocalFile(m_strOutputDir));
  else
    platform::Dialogs().MessageBox(this, {kNoOutputPathText, QStringLiteral("Error")});
}

void CCompositeDlg::OnUpload() {
  if (uploadWindow.isVisible()) {
    uploadWindow.hide();
  } else {
    uploadWindow.show();
    uploadWindow.raise();
  }
}

// ---- Layout and painting -----------------------------------------------------

void CCompositeDlg::LayoutConverter() {
  // Places all controls with fixed offsets and size hints. Widths measured from the right edge
  // follow W and the status texts follow H; the rest hangs from the top, each row starting from
  // the one above it.
  const int W = width();
  const int H = height();
  closeButton.setGeometry(W - 40, 0, 30, 30);
  minButton.setGeometry(W - 70, 0, 30, 30);
  addButton.setGeometry(11, 40, 70, 35);
  uploadButton.setGeometry(100, 40, 35, 35);
  startButton.setGeometry(W - 155, 40, 70, 35);
  stopButton.setGeometry(W - 80, 40, 70, 35);
  preview.setGeometry(11, 75, 640, 380);
  preview.LayoutPreview();

  const QSize rotationLabelSize = rotationLabel.sizeHint();
  rotationLabel.setGeometry(QRect(QPoint(11, 465), rotationLabelSize));
  // The up arrow's image gives the size for all four buttons. They stand 18 pixels apart, starting
  // at 11: with a width of 40 the left edges are 11, 69, 127 and 185. From left to right they run
  // up, right, down, left, in the order of the angles.
  const QSize b = skin::SkinImageSize(skin::LoadSkinImage(422));
  const int wb = b.width();
  const int hb = b.height();
  const int buttonsY = 470 + rotationLabelSize.height();
  upButton.setGeometry(11, buttonsY, wb, hb);
  rightButton.setGeometry(wb + 29, buttonsY, wb, hb);
  downButton.setGeometry(2 * wb + 47, buttonsY, wb, hb);
  leftButton.setGeometry(3 * wb + 65, buttonsY, wb, hb);
  const QSize radio = radioUp.sizeHint();
  const int radiosY = buttonsY + hb + 5;
  radioUp.setGeometry(QRect(QPoint(23, radiosY), radio));
  radioRight.setGeometry(QRect(QPoint(rightButton.x() + 12, radiosY), radio));
  radioDown.setGeometry(QRect(QPoint(downButton.x() + 12, radiosY), radio));
  radioLeft.setGeometry(QRect(QPoint(leftButton.x() + 12, radiosY), radio));

  // 3 * wb + 77 is the left edge of the last radio button (3 * wb + 65 for its arrow, plus 12).
  // Adding that button's width and 30 starts the quality column 30 pixels to its right.
  const int xq = 3 * wb + 77 + radio.width() + 30;
  const QSize qualityLabelSize = qualityLabel.sizeHint();
  qualityLabel.setGeometry(QRect(QPoint(xq, 465), qualityLabelSize));
  const int comboX = xq + qualityLabelSize.width() + 3;
  const int comboHeight = qualityBox.sizeHint().height();
  qualityBox.setGeometry(comboX, 468, W - comboX - 80, comboHeight);

  const int nameY = 470 + rotationLabelSize.height() + comboHeight;
  const QSize nameLabelSize = outputNameLabel.sizeHint();
  outputNameLabel.setGeometry(QRect(QPoint(xq, nameY), nameLabelSize));
  const int nameBoxX = xq + nameLabelSize.width() + 3;
  const int boxHeight = outputNameBox.sizeHint().height();
  outputNameBox.setGeometry(nameBoxX, nameY + 3, W - nameBoxX - 80, boxHeight + 3);
  openButton.setGeometry(W - 75, nameY + 3, 60, 30);

  const int pathY = radiosY + radio.height() + 15;
  outputPathLabel.setGeometry(QRect(QPoint(11, pathY), outputPathLabel.sizeHint()));
  const int pathBoxX = qualityLabelSize.width() + 14;
  outputDirBox.setGeometry(pathBoxX, pathY, W - pathBoxX - 80, boxHeight + 3);
  browseButton.setGeometry(W - 75, pathY - 2, 60, 28);

  // The Level row, under the output path: the turn after the rotation.
  const QSize levelLabelSize = levelLabel.sizeHint();
  const QSize fieldsSize = levelFields.sizeHint();
  // Centres the fields in the strip of kLevelRowHeight below the path box: fields 24 high get (36
  // - 24) / 2 = 6 pixels above them. kHeight includes the same constant, so a higher row also
  // makes the window higher.
  const int levelY = pathY + boxHeight + 3 + (kLevelRowHeight - fieldsSize.height()) / 2;
  const QSize toolSize = levelToolButton.sizeHint();
  // The label and the tool button are centred on this line, whatever their own heights. The tool's
  // right edge is W - 15, the same as that of Browse and Open.
  const int levelRowMiddle = levelY + fieldsSize.height() / 2;
  levelLabel.setGeometry(QRect(QPoint(11, levelRowMiddle - levelLabelSize.height() / 2),
                               levelLabelSize));
  levelFields.setGeometry(QRect(QPoint(pathBoxX, levelY), fieldsSize));
  levelToolButton.setGeometry(QRect(QPoint(W - 15 - toolSize.width(),
                                           levelRowMiddle - toolSize.height() / 2),
                                    toolSize));

  progressText.setGeometry(10, H - 28, W / 2 - 20, 28);
  timeLeftText.setGeometry(W - 135, H - 28, W / 2 - 20, 28);
}

void CCompositeDlg::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  LayoutConverter();
}

void CCompositeDlg::paintEvent(QPaintEvent*) {
  const int W = width();
  const int H = height();
  skin::CArcMemDC painter(this, rect());
  // Painted from back to front: the fill, the stretched title band, the two corners over its ends,
  // then the caption. Another order would cover the later parts.
  painter.fillRect(rect(), QColor::fromRgb(kWindowFill));
  const QSize band = skin::SkinImageSize(titleBand_);
  skin::DrawSkinImage(painter, QRectF(0, 0, W, kTitleHeight), titleBand_,
                      QRectF(0, 0, band.width() - 1, band.height()));
  skin::DrawSkinImage(painter, QRectF(0, 0, kTitleCornerWidth, kTitleHeight), titleLeft_,
                      QRectF(QPointF(0, 0), skin::SkinImageSize(titleLeft_)));
  skin::DrawSkinImage(painter, QRectF(W - kTitleCornerWidth, 0, kTitleCornerWidth, kTitleHeight),
                      titleRight_, QRectF(QPointF(0, 0), skin::SkinImageSize(titleRight_)));
  painter.setPen(Qt::white);
  painter.setFont(skin::ConverterTitleFont());
  painter.drawText(QRect(30, 0, W - 30, kTitleHeight), Qt::AlignVCenter | Qt::AlignLeft, kTitle);
  painter.setPen(QColor::fromRgba(kLineColour));
  // At the full height of 676 this line is at y = 639, 9 pixels above the status texts, which
  // begin at 648.
  painter.drawLine(0, H - 37, W, H - 37);
}

// The title band moves the window, as a caption would.
void CCompositeDlg::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && event->position().y() <= kTitleHeight) {
    drag_.Begin(this, event->globalPosition().toPoint(), {});
    return;
  }
  QDialog::mousePressEvent(event);
}

void CCompositeDlg::mouseMoveEvent(QMouseEvent* event) {
  // The left button must still be held, so a move without it does not drag the window even if
  // drag_ has not been ended.
  if (drag_.IsFollowing() && (event->buttons() & Qt::LeftButton)) {
    drag_.Follow(event->globalPosition().toPoint());
    return;
  }
  QDialog::mouseMoveEvent(event);
}

void CCompositeDlg::mouseReleaseEvent(QMouseEvent* event) {
  // Ends the drag on the release of any button, and does no more than that when none was under
  // way.
  drag_.End();
  QDialog::mouseReleaseEvent(event);
}
