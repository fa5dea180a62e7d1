// The caption bar on its own: its buttons, the maximise look and what a
// double-click posts.
#include "chrome/caption_dlg.h"

#include <gtest/gtest.h>

#include <QTest>

#include "chrome/chrome_messages.h"
#include "support/message_recorder.h"

namespace {

using testing_support::RecordedMessage;

// Tests the caption bar through clicks, sent enter and leave events and a picture of the bar
// itself. A recording parent collects what the bar posts, and SetUp empties that record after
// showing. Click tests read it through TakenNumbers, which leaves out the hover cues, while the
// hover test reads the raw record because those cues are its subject.
class CaptionBar : public testing::Test {
 protected:
  void SetUp() override {
    parent.resize(1024, 100);
    bar.setGeometry(1, 1, 1022, CCaptionDlg::kHeight);
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    parent.Take();
  }
  // Hover and leave cues are dropped because moving onto a button can add them to a click.
  // Parameters are dropped too, so a test compares message numbers alone.
  std::vector<unsigned> TakenNumbers() {
    std::vector<unsigned> numbers;
    for (const RecordedMessage& m : parent.Take())
      if (m.message != chrome::UM_CAPTION_HOVER && m.message != chrome::UM_CAPTION_LEAVE)
        numbers.push_back(m.message);
    return numbers;
  }
  testing_support::MessageRecorder parent;
  // Must follow the parent, so that it is destroyed before the parent could delete it as a child.
  CCaptionDlg bar{&parent};
};

TEST_F(CaptionBar, ButtonsSitAtTheRightAndPostTheirMessages) {
  // The buttons are 30 wide and touch each other, at 982, 952 and 922, leaving 10 pixels free at
  // the right edge.
  EXPECT_EQ(bar.CloseButton().geometry(), QRect(1022 - 40, 0, 30, 30));
  EXPECT_EQ(bar.MaxButton().geometry(), QRect(1022 - 70, 0, 30, 30));
  EXPECT_EQ(bar.MinButton().geometry(), QRect(1022 - 100, 0, 30, 30));
  const struct {
    CButtonEx& button;
    unsigned message;
  } cases[] = {{bar.MinButton(), chrome::UM_MINIMIZE},
               {bar.MaxButton(), chrome::UM_TOGGLE_FULLSCREEN},
               {bar.CloseButton(), chrome::UM_CLOSE}};
  for (const auto& c : cases) {
    QTest::mouseClick(&c.button, Qt::LeftButton);
    EXPECT_EQ(TakenNumbers(), std::vector<unsigned>{c.message});
  }
}

TEST_F(CaptionBar, TheMaxButtonOffersToMaximiseOrToRestore) {
  EXPECT_EQ(bar.MaxButton().TooltipText(), QString::fromUtf8("最大化"));
  EXPECT_EQ(bar.MaxButton().NormalImageId(), 147);
  // The argument names the offer, not the window's state: false shows the restore text and image
  // 344, true the maximise text and image 147.
  bar.SetMaximizedLook(false);
  EXPECT_EQ(bar.MaxButton().TooltipText(), QString::fromUtf8("还原"));
  EXPECT_EQ(bar.MaxButton().NormalImageId(), 344);
  bar.SetMaximizedLook(true);
  EXPECT_EQ(bar.MaxButton().TooltipText(), QString::fromUtf8("最大化"));
  EXPECT_EQ(bar.MaxButton().NormalImageId(), 147);
}

TEST_F(CaptionBar, ADoubleClickOnTheBarTogglesFullScreen) {
  QTest::mouseDClick(&bar, Qt::LeftButton, {}, QPoint(500, 15));
  const std::vector<unsigned> posted = TakenNumbers();
  // Counts one message kind instead of comparing the list, because a double-click also delivers
  // ordinary press and release events.
  EXPECT_EQ(std::count(posted.begin(), posted.end(), chrome::UM_TOGGLE_FULLSCREEN), 1);
}

TEST_F(CaptionBar, HoverAndLeavePostTheirCues) {
  QEnterEvent enter(QPointF(500, 15), QPointF(500, 15), QPointF(500, 15));
  QCoreApplication::sendEvent(&bar, &enter);
  EXPECT_TRUE(bar.IsHovered());
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(&bar, &leave);
  EXPECT_FALSE(bar.IsHovered());
  EXPECT_EQ(parent.Take(), (std::vector<RecordedMessage>{{chrome::UM_CAPTION_HOVER, 0, 0},
                                                         {chrome::UM_CAPTION_LEAVE, 0, 0}}));
}

TEST_F(CaptionBar, ShowsTheTitle) {
  bar.SetFileTitle("dual_video.mp4");
  EXPECT_EQ(bar.FileTitle(), "dual_video.mp4");
  // The title is drawn white in the middle of the bar, right of the
  // product text.
  const QImage shot = bar.grab().toImage();
  int white = 0;
  // The scanned columns 420 to 601 reach 91 pixels to each side of the bar's middle at 511.
  for (int x = 420; x < 602; ++x)
    for (int y = 5; y < 25; ++y)
      if (qGray(shot.pixel(x, y)) > 200) ++white;
  EXPECT_GT(white, 20);
  // The same area must hold no bright pixel without a title, which proves that those counted above
  // came from the text.
  bar.SetFileTitle(QString());
  const QImage empty = bar.grab().toImage();
  int whiteAfter = 0;
  for (int x = 420; x < 602; ++x)
    for (int y = 5; y < 25; ++y)
      if (qGray(empty.pixel(x, y)) > 200) ++whiteAfter;
  EXPECT_EQ(whiteAfter, 0);
}

}  // namespace
