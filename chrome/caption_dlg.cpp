/*
 * Paints the caption bar, posts its button clicks and pointer crossings to the parent, and lets
 * the bar drag the top-level window. A left press starts a WindowDrag, moves feed it, and a
 * release or double-click ends it. The file title and the max button's look are set from outside;
 * a click on max posts a request and leaves the look to SetMaximizedLook.
 */
#include "chrome/caption_dlg.h"

#include <QMouseEvent>

#include "chrome/chrome_messages.h"
#include "chrome/panel_paint.h"
#include "skin/skin_fonts.h"
#include "skin/skin_image.h"
#include "skin/skin_painter.h"

namespace {

constexpr int kBackgroundImage = 158;
constexpr int kLeftEndImage = 189;
constexpr int kRightEndImage = 188;
constexpr int kEndWidth = 42;
constexpr int kButtonSize = 30;

const char* const kProductText = "Nivaro Converter and Player V1.0.5";
const char* const kMaximizeTip = "最大化";
const char* const kRestoreTip = "还原";

struct CaptionButton {
  CButtonEx* button;
  int id;
  int normal;
};

}  // namespace

CCaptionDlg::CCaptionDlg(QWidget* parent) : QWidget(parent), min_(this), max_(this), close_(this) {
  setObjectName(QString::number(kTemplateId));
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Moves also arrive with no button held, so mouseMoveEvent has to test for the left button
  // itself.
  setMouseTracking(true);
  // The list must not be empty, as first() needs an entry; the later families serve as fallbacks.
  font_ = QFont(skin::CaptionFontFamilies().first());
  font_.setFamilies(skin::CaptionFontFamilies());
  font_.setPixelSize(15);
  font_.setStyleHint(QFont::SansSerif, QFont::PreferAntialias);
  skin::LoadSkinImage(kBackgroundImage, background_);
  skin::LoadSkinImage(kLeftEndImage, leftEnd_);
  skin::LoadSkinImage(kRightEndImage, rightEnd_);

  for (const CaptionButton& b : {CaptionButton{&min_, kMinId, 131},
                                 CaptionButton{&max_, kMaxId, 147},
                                 CaptionButton{&close_, kCloseId, 129}}) {
    b.button->setObjectName(QString::number(b.id));
    b.button->setFocusPolicy(Qt::NoFocus);
    b.button->SetFrameImages(b.normal, skin::kHoverFrameImage, b.normal, kBackgroundImage, {});
    b.button->SetFrameMode(true);
  }
  max_.SetTooltip(QString::fromUtf8(kMaximizeTip), true);
  connect(&min_, &QAbstractButton::clicked, this, [this] { Post(chrome::UM_MINIMIZE); });
  connect(&max_, &QAbstractButton::clicked, this, [this] { Post(chrome::UM_TOGGLE_FULLSCREEN); });
  connect(&close_, &QAbstractButton::clicked, this, [this] { Post(chrome::UM_CLOSE); });
  LayoutControls();
}

void CCaptionDlg::SetFileTitle(const QString& title) {
  title_ = title;
  update();
}

void CCaptionDlg::SetMaximizedLook(bool windowed) {
  // Image 147 is the one the constructor starts with, so a new bar shows the windowed look.
  const int image = windowed ? 147 : 344;
  max_.SetTooltip(QString::fromUtf8(windowed ? kMaximizeTip : kRestoreTip), true);
  max_.SetFrameImages(image, skin::kHoverFrameImage, image, kBackgroundImage, {});
}

void CCaptionDlg::LayoutControls() {
  const int w = width();
  // Measured from the right: at width 640 the buttons start at 600, 570 and 540, with 10 pixels
  // left free at the edge.
  close_.setGeometry(w - 40, 0, kButtonSize, kButtonSize);
  max_.setGeometry(w - 70, 0, kButtonSize, kButtonSize);
  min_.setGeometry(w - 100, 0, kButtonSize, kButtonSize);
}

void CCaptionDlg::resizeEvent(QResizeEvent*) { LayoutControls(); }

void CCaptionDlg::paintEvent(QPaintEvent*) {
  skin::CArcMemDC painter(this, rect());
  const int w = width();
  painter.fillRect(rect(), QColor::fromRgb(chrome::kWindowFill));
  QRect source(QPoint(0, 0), skin::SkinImageSize(background_));
  source.setWidth(source.width() - 1);  // the band's last column is its edge
  skin::DrawSkinImage(painter, QRect(0, 0, w, kHeight), background_, source);
  // The ends are drawn over the stretched band, so they must come after it.
  skin::DrawSkinImage(painter, QRect(0, 0, kEndWidth, kHeight), leftEnd_,
                      QRect(QPoint(0, 0), skin::SkinImageSize(leftEnd_)));
  skin::DrawSkinImage(painter, QRect(w - kEndWidth, 0, kEndWidth, kHeight), rightEnd_,
                      QRect(QPoint(0, 0), skin::SkinImageSize(rightEnd_)));
  painter.setFont(font_);
  painter.setPen(Qt::white);
  // Equal margins of 160 centre the title on the bar; at width 640 it has 160 to 480, clear of the
  // min button at 540.
  painter.drawText(QRect(160, 0, w - 320, kHeight), Qt::AlignCenter | Qt::TextSingleLine, title_);
  painter.drawText(QRect(40, 0, w - 350, kHeight),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   QString::fromLatin1(kProductText));
}

void CCaptionDlg::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  // No edges means a move, and window() is the top-level window, not this bar.
  drag_.Begin(window(), event->globalPosition().toPoint(), {});
}

void CCaptionDlg::mouseMoveEvent(QMouseEvent* event) {
  // Follow returns false when the window system has taken over the move or no drag began; the
  // event then goes to the base class.
  if (!(event->buttons() & Qt::LeftButton) || !drag_.Follow(event->globalPosition().toPoint()))
    QWidget::mouseMoveEvent(event);
}

void CCaptionDlg::mouseReleaseEvent(QMouseEvent* event) {
  drag_.End();
  QWidget::mouseReleaseEvent(event);
}

void CCaptionDlg::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  drag_.End();
  Post(chrome::UM_TOGGLE_FULLSCREEN);
}

void CCaptionDlg::enterEvent(QEnterEvent*) {
  // Set before posting, so IsHovered already agrees when the message is handled.
  hovered_ = true;
  Post(chrome::UM_CAPTION_HOVER);
}

void CCaptionDlg::leaveEvent(QEvent*) {
  hovered_ = false;
  Post(chrome::UM_CAPTION_LEAVE);
}

void CCaptionDlg::Post(unsigned message) {
  platform::PostWindowMessage(parentWidget(), message, 0, 0);
}
