// The bottom bar on its own under a real X server: real clicks, drags and
// keys, and what it posts to its parent window.
#include "chrome/bottom_dlg.h"

#include <gtest/gtest.h>

#include <QTest>

#include "chrome/chrome_messages.h"
#include "player/player_notifications.h"
#include "support/message_recorder.h"

namespace {

using testing_support::RecordedMessage;

// Tests the bottom bar by clicking, dragging and typing on its controls and reading what reaches a
// recording parent window. SetUp shows the parent and empties its record, so a test starts with no
// messages from showing. Taken then filters the record by message kind, and it empties the record
// as it does so, which makes each call cover just the input since the previous one. Other tests
// call the bar's setters directly and check images, time texts and slider positions.
class BottomBar : public testing::Test {
 protected:
  void SetUp() override {
    parent.resize(1280, 100);
    bar.setGeometry(1, 40, 1278, CBOTTOMDLG::kHeight);
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    parent.Take();  // hover and the like from showing
  }
  // The messages of one kind since the last call.
  std::vector<RecordedMessage> Taken(unsigned message) {
    std::vector<RecordedMessage> kept;
    // Take hands over the whole record, so messages of other kinds are dropped here as well. A
    // test that needs two kinds from one action cannot get them with two calls.
    for (const RecordedMessage& m : parent.Take())
      if (m.message == message) kept.push_back(m);
    return kept;
  }
  testing_support::MessageRecorder parent;
  // Declared after the parent so that it is destroyed first. A Qt parent deletes the children it
  // still has, and this one is a member, not a heap object.
  CBOTTOMDLG bar{&parent};
};

// Worked through: at 1280 the factor 2 is held to 1.5, so the vol button is at 1280 - 105 - 150 =
// 1025. At 800 it is 1.25, giving 562.5, cut to 562, and the volume bar is 87.5, cut to 87. At 640
// it is 1, giving 420 and a width of 70.
TEST_F(BottomBar, LaysItsControlsOutForItsWidth) {
  struct Case {
    int width;
    QRect vol, volume;
  };
  // k = w / 640 within 1 .. 1.5: the vol button at w - 70k - 150, the volume
  // bar at w - 70k - 120, w x 70 / 640 wide up to 960 pixels, then 105.
  for (const Case& c : {Case{1280, {1025, 21, 30, 30}, {1055, 23, 105, 25}},
                        Case{800, {562, 21, 30, 30}, {592, 23, 87, 25}},
                        Case{640, {420, 21, 30, 30}, {450, 23, 70, 25}}}) {
    // The bar is visible, so Qt sends the resize event at once and the new places can be read on
    // the next lines.
    bar.resize(c.width, CBOTTOMDLG::kHeight);
    const int w = c.width;
    EXPECT_EQ(bar.VolButton().geometry(), c.vol) << w;
    EXPECT_EQ(bar.VolumeSlider().geometry(), c.volume) << w;
    // Integer division rounds down: at 1280 the play button is at 622 and the stop button at 612 +
    // 52 = 664, which leaves 12 pixels between them.
    EXPECT_EQ(bar.PlayButton().geometry(), QRect((w - 35) / 2, 20, 30, 30)) << w;
    EXPECT_EQ(bar.StopButton().geometry(), QRect((w - 55) / 2 + 52, 20, 30, 30)) << w;
    EXPECT_EQ(bar.SeekSlider().geometry(), QRect(50, 0, w - 100, 15)) << w;
    EXPECT_EQ(bar.OpenFileButton().geometry(), QRect(w - 105, 20, 34, 32)) << w;
    EXPECT_EQ(bar.ConverterButton().geometry(), QRect(60, 20, 30, 30)) << w;
  }
}

TEST_F(BottomBar, ButtonsPostTheirMessages) {
  // Holds references to the bar's own buttons, so the loop clicks the real controls. The expected
  // message lists its number, wParam and lParam in that order.
  const struct {
    CButtonEx& button;
    RecordedMessage posted;
  } cases[] = {
      {bar.PlayButton(), {chrome::UM_PLAY_PAUSE, 0, 0}},
      {bar.StopButton(),
       {player::UM_PLAYER_EVENT, player::PackPlayerEvent({player::kNotifyStopped, 0}),
        player::kStopByUserInterface}},
      {bar.OpenFileButton(), {chrome::UM_OPEN_FILE, 0, 0}},
      {bar.ConverterButton(), {chrome::UM_OPEN_CONVERTER, 0, 0}},
  };
  for (const auto& c : cases) {
    QTest::mouseClick(&c.button, Qt::LeftButton);
    // Comparing with a one-element list also fails if a click posts its message twice.
    EXPECT_EQ(Taken(c.posted.message), std::vector<RecordedMessage>{c.posted})
        << c.button.objectName().toStdString();
  }
  EXPECT_EQ(bar.OpenFileButton().TooltipText(), "Open file");
  EXPECT_EQ(bar.ConverterButton().TooltipText(), "Converter");
}

TEST_F(BottomBar, TheVolButtonTogglesMuteAndItsLook) {
  EXPECT_EQ(bar.VolButton().NormalImageId(), 176);
  QTest::mouseClick(&bar.VolButton(), Qt::LeftButton);
  EXPECT_TRUE(bar.IsMuted());
  EXPECT_EQ(bar.VolButton().NormalImageId(), 190);
  QTest::mouseClick(&bar.VolButton(), Qt::LeftButton);
  EXPECT_FALSE(bar.IsMuted());
  EXPECT_EQ(bar.VolButton().NormalImageId(), 176);
  // Nothing was taken between the two clicks, so one list proves the order, mute first with 1 and
  // then 0, and that there were exactly two messages.
  EXPECT_EQ(Taken(chrome::UM_MUTE), (std::vector<RecordedMessage>{{chrome::UM_MUTE, 1, 0},
                                                                  {chrome::UM_MUTE, 0, 0}}));
  QTest::mouseClick(&bar.VolButton(), Qt::LeftButton);
  // Called while muted by the third click, so both the flag and the image have to change back.
  bar.ShowSoundOn();  // what a newly loaded file does
  EXPECT_FALSE(bar.IsMuted());
  EXPECT_EQ(bar.VolButton().NormalImageId(), 176);
}

TEST_F(BottomBar, ThePlayButtonShowsPlayOrPause) {
  EXPECT_EQ(bar.PlayButton().NormalImageId(), 163);
  // The argument says whether something is playing: true gives image 215, the pause look, and
  // false goes back to 163.
  bar.UpdatePlayButton(true);
  EXPECT_EQ(bar.PlayButton().NormalImageId(), 215);
  bar.UpdatePlayButton(false);
  EXPECT_EQ(bar.PlayButton().NormalImageId(), 163);
}

TEST_F(BottomBar, TheSeekBarPostsItsValueButNeverItsEnd) {
  CSliderCtrlEx& seek = bar.SeekSlider();
  const int y = seek.height() / 2;
  // Half of the width stands for 50 on a scale that reaches 100 at the right end.
  QTest::mouseClick(&seek, Qt::LeftButton, {}, QPoint(seek.width() / 2, y));
  std::vector<RecordedMessage> posted = Taken(chrome::UM_SEEK);
  ASSERT_FALSE(posted.empty());
  // Looks at the last message alone, because one click may post more than once.
  EXPECT_EQ(posted.back(), (RecordedMessage{chrome::UM_SEEK, CBOTTOMDLG::kSeekWParam, 50}));

  // Released at the right end: the slider is at 100 and nothing is posted.
  QTest::mousePress(&seek, Qt::LeftButton, {}, QPoint(seek.width() / 2, y));
  QTest::mouseMove(&seek, QPoint(seek.width() - 1, y));
  QTest::mouseRelease(&seek, Qt::LeftButton, {}, QPoint(seek.width() - 1, y));
  EXPECT_EQ(seek.value(), 100);
  posted = Taken(chrome::UM_SEEK);
  // Values passed on the way may be posted, or none at all; the loop just rules out 100.
  for (const RecordedMessage& m : posted) EXPECT_LT(m.lParam, 100);
}

TEST_F(BottomBar, TheVolumeBarStartsAtFiftyOfEightyAndPostsItsValue) {
  CSliderVolume& volume = bar.VolumeSlider();
  EXPECT_EQ(volume.value(), CBOTTOMDLG::kVolumeStart);
  EXPECT_EQ(volume.maximum(), 80);
  const QRect channel = volume.ChannelRect();
  // Clicks at the end of the slider's channel, not of the widget, since the channel is what maps
  // to the value.
  QTest::mouseClick(&volume, Qt::LeftButton, {}, QPoint(channel.right(), volume.height() / 2));
  const std::vector<RecordedMessage> posted = Taken(chrome::UM_VOLUME);
  ASSERT_FALSE(posted.empty());
  EXPECT_EQ(posted.back().wParam, CBOTTOMDLG::kVolumeWParam);
  EXPECT_EQ(posted.back().lParam, volume.value());
  // Allows for rounding at the channel's end: 78 to 80 pass.
  EXPECT_GE(volume.value(), 78);
}

TEST_F(BottomBar, RightAndDownStepAFrame) {
  bar.setFocus();
  for (Qt::Key key : {Qt::Key_Right, Qt::Key_Down, Qt::Key_Left, Qt::Key_Up})
    QTest::keyClick(&bar, key);
  // Four keys were pressed and two count: Left and Up must not post a frame step.
  EXPECT_EQ(Taken(chrome::UM_NEXT_FRAME).size(), 2u);
  // From a focused control of the bar too.
  QTest::keyClick(&bar.PlayButton(), Qt::Key_Right);
  EXPECT_EQ(Taken(chrome::UM_NEXT_FRAME).size(), 1u);
}

TEST_F(BottomBar, ShowsTimesAndMovesTheSeekThumb) {
  EXPECT_EQ(bar.ElapsedText(), "00:00:00");
  EXPECT_EQ(bar.TotalText(), "00:00:00");
  // The position is a percentage and the time is in milliseconds: 3,725,000 is 3600 + 120 + 5
  // seconds, shown as 01:02:05, and 25 puts the thumb at a quarter of the width.
  bar.UpdateTimeDisplay(25, 3'725'000);
  EXPECT_EQ(bar.ElapsedText(), "01:02:05");
  EXPECT_EQ(bar.SeekSlider().ThumbX(), bar.SeekSlider().width() / 4);
  // Part seconds are cut off, not rounded: 59,999 ms shows 59 seconds rather than a full minute.
  bar.SetTotalTime(59'999);
  EXPECT_EQ(bar.TotalText(), "00:00:59");
  // While the user holds the seek bar its thumb stays under the pointer.
  CSliderCtrlEx& seek = bar.SeekSlider();
  QTest::mousePress(&seek, Qt::LeftButton, {}, QPoint(seek.width() / 2, 7));
  // Sent while the button is down: the 90 must not pull the thumb away from the middle, where it
  // was pressed.
  bar.UpdateTimeDisplay(90, 1000);
  EXPECT_EQ(seek.ThumbX(), seek.width() / 2);
  QTest::mouseRelease(&seek, Qt::LeftButton, {}, QPoint(seek.width() / 2, 7));
}

}  // namespace
