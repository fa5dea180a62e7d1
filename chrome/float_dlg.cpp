/*
 * Builds the strip of view buttons, picks the ones that suit the opened file and turns each click
 * into a message posted to the parent widget. ConfigureForMedia stores the camera type and frame
 * size, and HasViews and LayoutButtons read them again on every resize, so the buttons can be
 * placed without asking about the file. Which view is current is held only in the button images,
 * which Select and Unselect swap; the one state kept as a flag is Direction's.
 */
#include "chrome/float_dlg.h"

#include <vector>

#include "chrome/chrome_messages.h"
#include "render/view_mode.h"
#include "skin/skin_image.h"
#include "skin/skin_painter.h"

namespace {

constexpr int kBackgroundImage = 398;
constexpr int kViewHover = 397;
constexpr int kTurnedOverImage = 430;
constexpr int kUprightImage = 431;
constexpr int kButtonSize = 30;

void SetPanelImages(CButtonEx& button, int normal, int hover, int pressed) {
  button.SetFrameImages(normal, hover, pressed, kBackgroundImage, {});
}

}  // namespace

CFloatDlg::CFloatDlg(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint),
      directionButton_(this),
      reset_(this),
      sphere_(this),
      tile_(this),
      halfball_(this),
      indome_(this),
      layer_(this),
      sphereView_{&sphere_, kSphereId, 412, 413, kViewSphere},
      tileView_{&tile_, kTileId, 418, 419, kViewTile},
      halfballView_{&halfball_, kHalfballId, 416, 417, kViewHalfball},
      indomeView_{&indome_, kIndomeId, 418, 419, kViewIndome},
      layerView_{&layer_, kLayerId, 420, 421, kViewLayer} {
  setObjectName(QString::number(kTemplateId));
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_ShowWithoutActivating);  // the player window keeps the keys
  setFocusPolicy(Qt::NoFocus);
  skin::LoadSkinImage(kBackgroundImage, background_);

  directionButton_.setObjectName(QString::number(kDirectionId));
  SetPanelImages(directionButton_, kUprightImage, kViewHover, kUprightImage);
  reset_.setObjectName(QString::number(kResetId));
  SetPanelImages(reset_, 432, 432, 433);
  connect(&directionButton_, &QAbstractButton::clicked, this, [this] { OnDirection(); });
  connect(&reset_, &QAbstractButton::clicked, this,
          [this] { Post(chrome::UM_VIEW_COMMAND, kViewReset); });

  // The click handler copies the pointer, not the loop variable's address. It points at a member
  // of the panel, so it stays valid for as long as the buttons can be clicked.
  for (const ViewButton* view : {&sphereView_, &tileView_, &halfballView_, &indomeView_, &layerView_}) {
    view->button->setObjectName(QString::number(view->id));
    Unselect(*view);
    connect(view->button, &QAbstractButton::clicked, this, [this, view] { OnView(*view); });
  }
  for (CButtonEx* button : {&directionButton_, &reset_, &sphere_, &tile_, &halfball_, &indome_, &layer_}) {
    button->setFocusPolicy(Qt::NoFocus);
    // The hover frame 397 goes behind the glyph; Reset has its own hover art.
    button->SetFrameMode(button != &reset_);
    button->hide();
  }
  // As the panel starts: only Reset and Tile are shown.
  reset_.show();
  tile_.show();
}

// Relies on the constructor having set each object name to the decimal text of the control id.
CButtonEx* CFloatDlg::Button(int id) {
  for (CButtonEx* button : {&directionButton_, &reset_, &sphere_, &tile_, &halfball_, &indome_, &layer_})
    if (button->objectName() == QString::number(id)) return button;
  return nullptr;
}

// The camera type is tested before the shape, so a single-lens file gets the dome views even if
// its frame is 2:1. Each branch sets the look of every view button it shows, because the images
// left by the previous file or click would otherwise remain. The first view of the group starts
// selected.
void CFloatDlg::ConfigureForMedia(int cameraType, int width, int height, bool still) {
  still_ = still;
  mediaWidth_ = width;
  mediaHeight_ = height;
  cameraType_ = cameraType;

  if (cameraType_ == kSourceSingleLens) {
    directionButton_.show();
    reset_.show();
    sphere_.hide();
    tile_.hide();
    Select(halfballView_);
    Unselect(indomeView_);
    Unselect(layerView_);
    halfball_.show();
    indome_.show();
    layer_.show();
  } else if (!HasViews()) {
    for (CButtonEx* b : {&directionButton_, &reset_, &sphere_, &tile_, &halfball_, &indome_, &layer_})
      b->hide();
    return;
  } else {
    directionButton_.show();
    reset_.show();
    Select(sphereView_);
    sphere_.show();
    Unselect(tileView_);
    tile_.show();
    halfball_.hide();
    indome_.hide();
    layer_.hide();
  }
  LayoutButtons();
}

// A file of another camera type passes on shape alone: 1024x512 has views, 1920x1080 has none as
// 2160 is not 1920. Before the first file both sizes are 0, which passes too, so LayoutButtons
// then places buttons instead of hiding them.
bool CFloatDlg::HasViews() const {
  return cameraType_ == kSourceSingleLens || cameraType_ == kSourceDualLens ||
         mediaHeight_ * 2 == mediaWidth_;
}

// Places buttons from the right edge and never shows one; that is left to ConfigureForMedia and
// the constructor. At a width of 800 Direction is at 760, Reset at 720 and the views at 680, 650
// and, for Layer, 620.
void CFloatDlg::LayoutButtons() {
  const int w = width();
  if (!HasViews()) {
    for (CButtonEx* b : {&directionButton_, &reset_, &sphere_, &tile_, &halfball_, &indome_, &layer_})
      b->hide();
  } else {
    directionButton_.setGeometry(w - 40, 0, kButtonSize, kButtonSize);
    reset_.setGeometry(w - 80, 0, kButtonSize, kButtonSize);
    if (cameraType_ == kSourceSingleLens) {
      halfball_.setGeometry(w - 120, 0, kButtonSize, kButtonSize);
      indome_.setGeometry(w - 150, 0, kButtonSize, kButtonSize);
      layer_.setGeometry(w - 180, 0, kButtonSize, kButtonSize);
    } else {
      sphere_.setGeometry(w - 120, 0, kButtonSize, kButtonSize);
      tile_.setGeometry(w - 150, 0, kButtonSize, kButtonSize);
    }
  }
  update();
}

void CFloatDlg::resizeEvent(QResizeEvent*) { LayoutButtons(); }

void CFloatDlg::paintEvent(QPaintEvent*) {
  skin::CArcMemDC painter(this, rect());
  // The widget is marked opaque, so Qt does not clear it first and the whole area has to be filled
  // here.
  painter.fillRect(rect(), Qt::black);
  const QSize size = skin::SkinImageSize(background_);
  // The artwork's first and last columns are its edges.
  skin::DrawSkinImage(painter, rect(), background_, QRect(1, 0, size.width() - 2, size.height()));
}

// The look changes at once, without waiting for the player window to act on the message. The
// clicked button is found by address, so the argument must be one of the panel's own members.
// After a dome click Tile keeps its images: it is hidden then, and ConfigureForMedia unselects it
// before showing it again.
void CFloatDlg::OnView(const ViewButton& clicked) {
  Post(chrome::UM_VIEW_COMMAND, clicked.command);
  const bool sphereGroup = clicked.command == kViewSphere || clicked.command == kViewTile;
  std::vector<const ViewButton*> group = {&halfballView_, &indomeView_, &layerView_, &sphereView_};
  if (sphereGroup) group.push_back(&tileView_);
  for (const ViewButton* view : group) {
    if (view == &clicked) Select(*view);
    else Unselect(*view);
  }
}

// The message carries no new state, only the command, so the flag must flip exactly once for each
// post to stay in step with the picture.
void CFloatDlg::OnDirection() {
  Post(chrome::UM_VIEW_COMMAND, kViewDirection);
  direction_ = !direction_;
  const int image = direction_ ? kTurnedOverImage : kUprightImage;
  SetPanelImages(directionButton_, image, kViewHover, image);
}

void CFloatDlg::Select(const ViewButton& view) {
  view.button->SetToggleImages(view.selected, view.selected);
}

void CFloatDlg::Unselect(const ViewButton& view) {
  SetPanelImages(*view.button, view.normal, kViewHover, view.normal);
}

void CFloatDlg::enterEvent(QEnterEvent*) { Post(chrome::UM_FLOAT_HOVER); }
void CFloatDlg::leaveEvent(QEvent*) { Post(chrome::UM_FLOAT_LEAVE); }

// A tool window is top-level but keeps its QWidget parent, so parentWidget() still gives the
// owner.
void CFloatDlg::Post(unsigned message, platform::LParam lParam) {
  platform::PostWindowMessage(parentWidget(), message, 0, lParam);
}
