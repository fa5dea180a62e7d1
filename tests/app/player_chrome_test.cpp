// The player as a user meets it: the real window under Xvfb with Mesa and
// the real media engine, driven by real mouse and key events on its caption
// bar, bottom bar and float panel, with the simulator's camera files.
#include <gtest/gtest.h>
#include <vlc/vlc.h>

#include <GL/glew.h>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <QTest>
#include <QUrl>
#include <map>
#include <set>
#include <tuple>
#include <mutex>

#include "app/video_player_dlg.h"
#include "converter/composite_dlg.h"
#include "platform/dialog_service.h"
#include "stitch/calibration.h"
#include "support/wait.h"
#include "support/x_server_probe.h"

namespace {

using testing_support::WaitUntil;
using testing_support::XServerProbe;

const QString kMedia = NIVARO_TEST_MEDIA_DIR;
const QString kSim = NIVARO_SIM_MEDIA_DIR;
const QString kDualVideo = kSim + "/dual_video_960x480_6s.mp4";  // 6 s, with sound

// The pointer events the program has handled, as the X server sent them.
class PointerEvents : public QObject {
 public:
  PointerEvents() { qApp->installEventFilter(this); }
  ~PointerEvents() override { qApp->removeEventFilter(this); }

  // Until the program has handled an event of type at the screen point at.
  bool WaitFor(QEvent::Type type, QPoint at) {
    return WaitUntil([&] { return seen_.count({type, at.x(), at.y()}) > 0; });
  }
  // The real pointer to at, from elsewhere first, once the program has it.
  void MoveTo(XServerProbe& probe, QPoint at) {
    probe.MovePointer(at + QPoint(0, 40));
    probe.MovePointer(at);
    ASSERT_TRUE(WaitFor(QEvent::MouseMove, at));
  }
  void Forget() { seen_.clear(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const auto type = event->type();
    if (type == QEvent::MouseMove || type == QEvent::MouseButtonPress ||
        type == QEvent::MouseButtonRelease) {
      const QPoint at = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
      seen_.insert({type, at.x(), at.y()});
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  std::set<std::tuple<QEvent::Type, int, int>> seen_;
};

// Presses the left button at grab (a screen point), moves the pointer by
// delta and releases, with real pointer events. Returns once the window
// stands at expected (its client area on the screen; or when that does not
// happen within the time limit), the button is up and the program has the
// pointer again.
void DragWithThePointer(XServerProbe& probe, PointerEvents& pointer, QWidget& window, QPoint grab,
                        QPoint delta, QRect expected) {
  const unsigned long id = static_cast<unsigned long>(window.winId());
  auto clientArea = [&] { return QRect(probe.ClientOrigin(id), window.size()); };
  const QRect before = clientArea();
  pointer.Forget();
  pointer.MoveTo(probe, grab);
  probe.PressLeft();
  ASSERT_TRUE(pointer.WaitFor(QEvent::MouseButtonPress, grab));
  // Whoever follows the pointer (the window manager once it has taken the
  // request, or the window itself) shows it by following a first step.
  const int sign = delta.x() < 0 ? -1 : 1;
  int step = 0;
  ASSERT_TRUE(WaitUntil([&] {
    probe.MovePointer(grab + QPoint(sign * (1 + step++ % 2), 0));
    return clientArea() != before;
  })) << "the window never followed the pointer";
  probe.MovePointer(grab + delta / 2);
  probe.MovePointer(grab + delta);
  WaitUntil([&] { return clientArea() == expected; }, 10000);
  probe.ReleaseLeft();
  // Moves reach the program again once the drag is over.
  const QPoint inside = clientArea().center();
  probe.MovePointer(inside);
  ASSERT_TRUE(pointer.WaitFor(QEvent::MouseMove, inside)) << "the drag did not end at the release";
}

class PlayerChrome : public testing::Test {
 protected:
  void SetUp() override {
    platform::SetDialogService(&dialogs);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  }
  void TearDown() override { platform::SetDialogService(nullptr); }

  void Click(QWidget* widget, QPoint at = QPoint()) {
    QTest::mouseClick(widget, Qt::LeftButton, {}, at.isNull() ? widget->rect().center() : at);
    QCoreApplication::sendPostedEvents();
  }
  void OpenByDialog(const QString& path) {
    dialogs.openFileAnswers.push_back({path});
    Click(&window.BottomBar().OpenFileButton());
  }
  void DropOnWindow(const QStringList& files, QPoint at) {
    QList<QUrl> urls;
    for (const QString& file : files) urls.append(QUrl::fromLocalFile(file));
    QMimeData data;
    data.setUrls(urls);
    Drop(data, at);
  }
  // A drop as a file manager makes it: the URI list's own bytes.
  void DropUriList(const QByteArray& uriList, QPoint at, QWidget* target = nullptr) {
    QMimeData data;
    data.setData(QStringLiteral("text/uri-list"), uriList);
    Drop(data, at, target);
  }
  // A drop on target (the window when null), at a point of target's.
  void Drop(QMimeData& data, QPoint at, QWidget* target = nullptr) {
    QWidget* on = target ? target : &window;
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(on, &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(on, &drop);
  }
  std::vector<int> ShownPanelButtons() {
    std::vector<int> shown;
    for (int id : {CFloatDlg::kDirectionId, CFloatDlg::kResetId, CFloatDlg::kSphereId,
                   CFloatDlg::kTileId, CFloatDlg::kHalfballId, CFloatDlg::kIndomeId,
                   CFloatDlg::kLayerId})
      if (window.FloatPanel().Button(id)->isVisibleTo(&window.FloatPanel())) shown.push_back(id);
    return shown;
  }
  // The pointer to the top strip of the picture. Qt drops a move to where
  // the pointer already is, so it comes from lower down.
  void PointToTheTop() {
    QTest::mouseMove(&window.VideoSurface(), QPoint(500, 200));
    QTest::mouseMove(&window.VideoSurface(), QPoint(500, 10));
    QCoreApplication::sendPostedEvents();
  }
  libvlc_media_player_t* Engine() { return window.Player().EngineMediaPlayer(); }

  platform::ScriptedDialogs dialogs;
  CVideoPlayerDlg window;
};

TEST_F(PlayerChrome, PlaysADualLensVideoFromTheOpenFileButton) {
  OpenByDialog(kDualVideo);
  ASSERT_EQ(dialogs.openFileRequests.size(), 1u);
  EXPECT_EQ(dialogs.openFileRequests[0].filter, CVideoPlayerDlg::kOpenFilter);
  EXPECT_TRUE(dialogs.openFileRequests[0].multiple);
  ASSERT_TRUE(WaitUntil([&] { return window.Player().State() == Playing; }));
  EXPECT_TRUE(dialogs.messageBoxes.empty());
  EXPECT_TRUE(window.VideoSurface().isVisible());
  EXPECT_EQ(window.CaptionBar().FileTitle(), "dual_video_960x480_6s.mp4");
  // The simulator made it 6 s long; the elapsed time follows timer 1.
  ASSERT_TRUE(WaitUntil([&] { return window.BottomBar().TotalText() == "00:00:06"; }));
  EXPECT_TRUE(window.BottomBar().ShowsPauseLook());
  // Timer 1 shows it; a loaded machine may skip a second between two looks.
  ASSERT_TRUE(WaitUntil([&] {
    const QString elapsed = window.BottomBar().ElapsedText();
    return elapsed.size() == 8 && elapsed >= "00:00:01" && elapsed <= "00:00:06";
  }));

  // Pause and resume by the play button: the same open, not a new one.
  const std::uint32_t open = window.Player().OpenGeneration();
  Click(&window.BottomBar().PlayButton());
  ASSERT_TRUE(WaitUntil([&] { return window.Player().State() == Paused; }));
  EXPECT_FALSE(window.BottomBar().ShowsPauseLook());

  // Right steps one frame while paused.
  auto framesDrawn = [&] { return window.Player().Renderer()->Statistics().framesDrawn; };
  QTest::qWait(200);
  const std::uint64_t pausedAt = framesDrawn();
  window.BottomBar().setFocus();
  QTest::keyClick(&window.BottomBar(), Qt::Key_Right);
  ASSERT_TRUE(WaitUntil([&] { return framesDrawn() > pausedAt; }));
  EXPECT_EQ(window.Player().State(), Paused);

  Click(&window.BottomBar().PlayButton());
  ASSERT_TRUE(WaitUntil([&] { return window.Player().State() == Playing; }));
  EXPECT_EQ(window.Player().OpenGeneration(), open);

  // Seek to the middle of the bar: half of the video at once.
  CSliderCtrlEx& seek = window.BottomBar().SeekSlider();
  Click(&seek, QPoint(seek.width() / 2, 7));
  ASSERT_TRUE(WaitUntil([&] { return libvlc_media_player_get_position(Engine()) >= 0.49f; }));
  ASSERT_TRUE(WaitUntil([&] { return window.PositionPercent() >= 49; }));
  ASSERT_TRUE(WaitUntil([&] { return window.Player().GetTime() >= 3000; }));

  // Volume: the bar's end is 80, the engine's 100.
  CSliderVolume& volume = window.BottomBar().VolumeSlider();
  Click(&volume, QPoint(volume.ChannelRect().right() + 5, volume.height() / 2));
  ASSERT_EQ(volume.value(), 80);
  ASSERT_TRUE(WaitUntil([&] { return libvlc_audio_get_volume(Engine()) == 100; }));
  // Mute and sound on again.
  Click(&window.BottomBar().VolButton());
  ASSERT_TRUE(WaitUntil([&] { return libvlc_audio_get_mute(Engine()) == 1; }));
  Click(&window.BottomBar().VolButton());
  ASSERT_TRUE(WaitUntil([&] { return libvlc_audio_get_mute(Engine()) == 0; }));

  // The end of the media stops and hides the picture; play opens it again.
  ASSERT_TRUE(WaitUntil([&] { return window.Player().State() == Stopped; }, 15000));
  EXPECT_FALSE(window.VideoSurface().isVisible());
  EXPECT_EQ(window.BottomBar().TotalText(), "00:00:00");
  EXPECT_FALSE(window.BottomBar().ShowsPauseLook());
  EXPECT_FALSE(window.IsTimerRunning(CVideoPlayerDlg::kTimerProgress));
  Click(&window.BottomBar().PlayButton());
  ASSERT_TRUE(WaitUntil([&] { return window.Player().State() == Playing; }));
  EXPECT_GT(window.Player().OpenGeneration(), open);
  EXPECT_LT(window.Player().GetTime(), 3000);

  // Stop by its button.
  Click(&window.BottomBar().StopButton());
  EXPECT_EQ(window.Player().State(), Stopped);
  EXPECT_FALSE(window.VideoSurface().isVisible());
}

TEST_F(PlayerChrome, ADropOnTheIdleWindowOpensTheFirstFile) {
  ASSERT_FALSE(window.VideoSurface().isVisible());
  DropOnWindow({kDualVideo, kMedia + "/plain_320x180.mp4", kMedia + "/pano_640x320.mp4"},
               QPoint(500, 300));
  ASSERT_TRUE(WaitUntil([&] { return window.Player().State() == Playing; }));
  EXPECT_EQ(window.CurrentPath(), kDualVideo);
  EXPECT_TRUE(window.VideoSurface().isVisible());
  EXPECT_TRUE(dialogs.messageBoxes.empty());
}

// A dropped file whose name is not UTF-8 (Latin-1 from an old card): the
// URI's escapes name its bytes, and the file plays.
// On the window's frame or on the picture itself: the dropped name keeps
// its bytes.
TEST_F(PlayerChrome, ADroppedFileWhoseNameIsNotUtf8Plays) {
  const QByteArray folder = QFile::encodeName(QDir::tempPath()) + "/drop-" + QByteArray::number(QCoreApplication::applicationPid());
  const QByteArray bytes = folder + "/caf\xE9.mp4";
  std::filesystem::create_directories(folder.toStdString());
  std::filesystem::copy_file(QFile::encodeName(kDualVideo).toStdString(), bytes.toStdString());
  for (const bool onThePicture : {false, true}) {
    SCOPED_TRACE(onThePicture ? "on the picture" : "on the window");
    if (onThePicture) {
      window.Player().Stop();
      ASSERT_EQ(window.Player().State(), Stopped);
    }
    DropUriList("file://" + bytes.toPercentEncoding("/") + "\r\n", QPoint(500, 300),
                onThePicture ? &window.VideoSurface() : nullptr);
    EXPECT_TRUE(WaitUntil([&] { return window.Player().State() == Playing || !dialogs.messageBoxes.empty(); }));
    EXPECT_EQ(window.Player().State(), Playing);
    EXPECT_TRUE(dialogs.messageBoxes.empty()) << dialogs.messageBoxes[0].text.toStdString();
    EXPECT_EQ(window.CaptionBar().FileTitle(), QString::fromUtf8("caf\uFFFD.mp4"));
  }
  std::filesystem::remove_all(folder.toStdString());
}

// Opening a camera file reads its calibration block once: the core's
// source check, the lens maps and the float panel's buttons all come from
// that one read.
TEST_F(PlayerChrome, ReadsACameraFilesCalibrationOncePerOpen) {
  for (const QString& file : {kSim + "/dual_photo_1920x960_plain.jpg", kDualVideo}) {
    SCOPED_TRACE(file.toStdString());
    const long before = stitch::calibration_blocks_decoded();
    OpenByDialog(file);
    ASSERT_TRUE(WaitUntil([&] { return window.VideoSurface().isVisible(); }));
    EXPECT_TRUE(dialogs.messageBoxes.empty());
    EXPECT_EQ(window.FloatPanel().CameraType(), 2) << "the panel knows the camera";
    EXPECT_EQ(stitch::calibration_blocks_decoded() - before, 1);
  }
}

TEST_F(PlayerChrome, RefusesASixteenByNineFileAndNamesIt) {
  OpenByDialog(kMedia + "/plain_320x180.mp4");
  ASSERT_EQ(dialogs.messageBoxes.size(), 1u);
  EXPECT_EQ(dialogs.messageBoxes[0].text, "This file is not captured by a qualified camera!");
  EXPECT_TRUE(dialogs.messageBoxes[0].title.isEmpty());
  EXPECT_EQ(window.CaptionBar().FileTitle(), "plain_320x180.mp4");
  EXPECT_TRUE(window.NotQualified());
  EXPECT_EQ(window.Player().State(), Idle);
  // The panel does not come for a refused file.
  QTest::mouseMove(&window, QPoint(500, 45));
  QCoreApplication::sendPostedEvents();
  EXPECT_FALSE(window.FloatPanel().isVisible());
}

// The float panel comes with the pointer at the top of the picture; its
// buttons switch the renderer's mode and what it draws.
TEST_F(PlayerChrome, TheFloatPanelSwitchesTheViewsOfASingleLensPhoto) {
  window.OpenAtStart(kSim + "/single_photo_1440x1080.jpg");
  ASSERT_TRUE(WaitUntil([&] {
    return window.VideoSurface().isVisible() && window.Player().Renderer() &&
           window.Player().Renderer()->State().appliedMode == kViewHalfball;
  }));
  std::mutex lock;
  std::map<int, std::vector<unsigned char>> drawn;  // mode -> a grid of pixels
  window.Player().Renderer()->SetAfterDraw([&](const RenderState& state) {
    std::vector<unsigned char> grid;
    for (int y = 40; y < 500; y += 60)
      for (int x = 40; x < 1000; x += 60) {
        unsigned char p[4] = {};
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
        grid.insert(grid.end(), p, p + 3);
      }
    std::lock_guard guard(lock);
    drawn[state.currentMode] = grid;
  });
  auto drawnIn = [&](int mode) {
    std::lock_guard guard(lock);
    return drawn.count(mode) ? drawn[mode] : std::vector<unsigned char>();
  };

  PointToTheTop();
  ASSERT_TRUE(WaitUntil([&] { return window.FloatPanel().isVisible(); }));
  EXPECT_EQ(window.FloatPanel().geometry(), QRect(window.x(), window.y() + 29, window.width(), 30));
  EXPECT_EQ(ShownPanelButtons(),
            (std::vector<int>{CFloatDlg::kDirectionId, CFloatDlg::kResetId,
                              CFloatDlg::kHalfballId, CFloatDlg::kIndomeId, CFloatDlg::kLayerId}));
  ASSERT_TRUE(WaitUntil([&] { return !drawnIn(kViewHalfball).empty(); }));

  const struct {
    int button, mode;
  } switches[] = {{CFloatDlg::kIndomeId, kViewIndome},
                  {CFloatDlg::kLayerId, kViewLayer},
                  {CFloatDlg::kHalfballId, kViewHalfball}};
  for (const auto& s : switches) {
    Click(window.FloatPanel().Button(s.button));
    EXPECT_EQ(window.Player().ViewMode(), s.mode);
    ASSERT_TRUE(WaitUntil([&] { return window.Player().Renderer()->State().currentMode == s.mode; }));
    ASSERT_TRUE(WaitUntil([&] { return !drawnIn(s.mode).empty(); }));
  }
  EXPECT_NE(drawnIn(kViewIndome), drawnIn(kViewHalfball));
  EXPECT_NE(drawnIn(kViewLayer), drawnIn(kViewHalfball));
  EXPECT_NE(drawnIn(kViewLayer), drawnIn(kViewIndome));

  // Direction turns the picture over; a click on the picture hides the panel.
  Click(window.FloatPanel().Button(CFloatDlg::kDirectionId));
  EXPECT_TRUE(window.Player().Renderer()->State().upsideDown);
  Click(&window.VideoSurface(), QPoint(500, 300));
  EXPECT_FALSE(window.FloatPanel().isVisible());
  window.Player().Renderer()->SetAfterDraw(nullptr);
}

TEST_F(PlayerChrome, TheFloatPanelOffersTheSphereViewsForADualLensVideo) {
  OpenByDialog(kDualVideo);
  ASSERT_TRUE(WaitUntil([&] { return window.Player().State() == Playing; }));
  PointToTheTop();
  ASSERT_TRUE(WaitUntil([&] { return window.FloatPanel().isVisible(); }));
  EXPECT_EQ(ShownPanelButtons(), (std::vector<int>{CFloatDlg::kDirectionId, CFloatDlg::kResetId,
                                                   CFloatDlg::kSphereId, CFloatDlg::kTileId}));
  Click(window.FloatPanel().Button(CFloatDlg::kTileId));
  ASSERT_TRUE(WaitUntil([&] { return window.Player().Renderer()->State().currentMode == kViewTile; }));
  // It leaves 3 s after the pointer left it.
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(&window.FloatPanel(), &leave);
  QCoreApplication::sendPostedEvents();
  EXPECT_TRUE(window.IsTimerRunning(CVideoPlayerDlg::kTimerHideFloat));
  ASSERT_TRUE(WaitUntil([&] { return !window.FloatPanel().isVisible(); }, 6000));
}

TEST_F(PlayerChrome, FullScreenHidesTheBarsAndTheBottomBandBringsTheBottomBarBack) {
  window.OpenAtStart(kMedia + "/pano_800x400.jpg");
  ASSERT_TRUE(WaitUntil([&] { return window.VideoSurface().isVisible(); }));
  Click(&window.CaptionBar().MaxButton());
  EXPECT_TRUE(window.IsFullScreen());
  EXPECT_TRUE(window.isMaximized());
  EXPECT_EQ(window.CaptionBar().MaxButton().TooltipText(), QString::fromUtf8("还原"));
  ASSERT_TRUE(WaitUntil([&] {
    return !window.CaptionBar().isVisible() && !window.BottomBar().isVisible();
  }, 6000));
  // A move of the pointer is a warp on the X server, whose motion event
  // comes back some time later: waited for, not assumed.
  QTest::mouseMove(&window, QPoint(400, window.height() - 20));
  EXPECT_TRUE(WaitUntil([&] { return window.BottomBar().isVisible(); }));
  EXPECT_FALSE(window.CaptionBar().isVisible());
  QTest::mouseMove(&window, QPoint(400, 10));
  EXPECT_TRUE(WaitUntil([&] { return window.CaptionBar().isVisible(); }));

  // A double-click on the caption bar restores the window and its bars.
  QTest::mouseDClick(&window.CaptionBar(), Qt::LeftButton, {}, QPoint(300, 15));
  QCoreApplication::sendPostedEvents();
  EXPECT_FALSE(window.IsFullScreen());
  EXPECT_FALSE(window.isMaximized());
  EXPECT_EQ(window.CaptionBar().MaxButton().TooltipText(), QString::fromUtf8("最大化"));
  EXPECT_TRUE(window.BottomBar().isVisible());
  EXPECT_FALSE(window.IsTimerRunning(CVideoPlayerDlg::kTimerHideBars));
}

// Drags with the real pointer, which a window manager sees as a user's:
// on the bare server the window follows by itself, under Openbox the
// manager moves and resizes it. Either way the grabbed point stays under
// the pointer. (A press on the caption bar, a native child, once made the
// manager take the window's origin for the grabbed point: the window
// jumped by the grab's offset, 300 x 15 pixels here.)
TEST_F(PlayerChrome, TheCaptionBarMovesTheWindowAndItsEdgesResizeIt) {
  XServerProbe probe;
  PointerEvents pointer;
  const char* server = probe.WindowManagerRuns() ? "under a window manager" : "on a bare X server";
  const unsigned long id = static_cast<unsigned long>(window.winId());
  const QPoint start = probe.ClientOrigin(id);
  const QSize size = window.size();
  // The caption bar sits at (1, 1) in the window.
  DragWithThePointer(probe, pointer, window, start + QPoint(301, 16), QPoint(100, 45),
                     QRect(start + QPoint(100, 45), size));
  EXPECT_EQ(probe.ClientOrigin(id), start + QPoint(100, 45)) << server;
  EXPECT_EQ(window.size(), size) << "a move is not a resize";

  // The right edge over the caption bar and the bottom-right corner over
  // the bottom bar: within 5 pixels of the window's edge.
  const QPoint moved = probe.ClientOrigin(id);
  DragWithThePointer(probe, pointer, window, moved + QPoint(size.width() - 2, 16), QPoint(40, 0),
                     QRect(moved, size + QSize(40, 0)));
  EXPECT_EQ(window.size(), size + QSize(40, 0)) << server;
  EXPECT_EQ(probe.ClientOrigin(id), moved) << "a resize is not a move";

  const QPoint corner = moved + QPoint(window.width() - 2, window.height() - 3);
  DragWithThePointer(probe, pointer, window, corner, QPoint(-20, 30),
                     QRect(moved, size + QSize(20, 30)));
  EXPECT_EQ(window.size(), size + QSize(20, 30)) << server;
  EXPECT_EQ(probe.ClientOrigin(id), moved);

  // Away from the edges a press on the bottom bar neither moves nor
  // resizes: the release comes back to the program where it was made.
  const QPoint onTheBar = moved + QPoint(21, window.height() - 46);
  pointer.MoveTo(probe, onTheBar);
  probe.PressLeft();
  ASSERT_TRUE(pointer.WaitFor(QEvent::MouseButtonPress, onTheBar));
  probe.MovePointer(onTheBar + QPoint(40, -30));
  probe.ReleaseLeft();
  ASSERT_TRUE(pointer.WaitFor(QEvent::MouseButtonRelease, onTheBar + QPoint(40, -30)));
  EXPECT_EQ(window.size(), size + QSize(20, 30));
  EXPECT_EQ(probe.ClientOrigin(id), moved);
}

TEST_F(PlayerChrome, MinimiseAndCloseAct) {
  Click(&window.CaptionBar().MinButton());
  EXPECT_TRUE(window.isMinimized());
  window.showNormal();
  bool finished = false;
  QObject::connect(&window, &QDialog::finished, [&] { finished = true; });
  Click(&window.CaptionBar().CloseButton());
  EXPECT_TRUE(finished);
  EXPECT_FALSE(window.isVisible());
}

// The converter runs modally with the player's file; the player's playback
// has stopped by the time the converter shows.
TEST_F(PlayerChrome, TheConverterButtonStopsPlaybackAndOpensTheConverter) {
  OpenByDialog(kDualVideo);
  ASSERT_TRUE(WaitUntil([&] { return window.Player().State() == Playing; }));
  PlayerState stateWhileConverting = Playing;
  QString converterSource;
  bool floatPanelShown = true;
  std::function<void()> look = [&] {
    CCompositeDlg* converter = window.Converter();
    if (!converter || !converter->isVisible()) {
      QTimer::singleShot(10, look);
      return;
    }
    stateWhileConverting = window.Player().State();
    converterSource = converter->SourcePath();
    floatPanelShown = window.FloatPanel().isVisible();
    converter->done(QDialog::Rejected);
  };
  QTimer::singleShot(0, look);
  QTest::mouseClick(&window.BottomBar().ConverterButton(), Qt::LeftButton);
  ASSERT_TRUE(WaitUntil([&] { return !converterSource.isEmpty() && !window.Converter(); }));
  EXPECT_EQ(stateWhileConverting, Stopped);
  EXPECT_EQ(converterSource, kDualVideo);
  EXPECT_FALSE(floatPanelShown);
}

}  // namespace
