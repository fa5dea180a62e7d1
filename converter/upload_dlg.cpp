/*
 * Lays out and paints the upload panel and answers its buttons. One table gives each button its
 * service, id, caption, image and place; the constructor applies it and ties each click to
 * OpenUploadPage, which hides the panel before it opens the page or shows an error box.
 */
#include "converter/upload_dlg.h"

#include <QPainter>

#include "platform/dialog_service.h"
#include "skin/skin_fonts.h"
#include "skin/skin_painter.h"

namespace {

constexpr QRgb kPanelFill = 0xFFEDEDED;
constexpr QRgb kFrameColour = 0xFFB1B1B1;
constexpr int kCaptionHeight = 24;
constexpr int kDisabledImage = 399;
const char* const kCaption = "Upload to";

struct ServiceButton {
  UploadService service;
  int id;
  const char* caption;
  int image;
  QRect geometry;
};

// Places are in the panel's own pixels: each button starts at y 30, below the caption line at 24,
// and the rightmost ends at 200 + 60 = 260 of the 300 wide.
const ServiceButton kButtons[] = {
    {UploadService::kYoutube, CUploadDlg::kYoutubeId, "Youtube", 453, {35, 30, 50, 60}},
    {UploadService::kFacebook, CUploadDlg::kFacebookId, "Facebook", 450, {115, 30, 55, 60}},
    {UploadService::kYouku, CUploadDlg::kYoukuId, "Youku", 452, {200, 30, 60, 60}},
};

}  // namespace

// The buttons are members as well as Qt children: they are destroyed before the QWidget base, so
// Qt does not delete them a second time.
CUploadDlg::CUploadDlg(QWidget* parent)
    : QWidget(parent), youtube_(this), facebook_(this), youku_(this) {
  setObjectName(QString::number(kTemplateId));
  // Qt no longer clears the background, so paintEvent has to fill the whole rect.
  setAttribute(Qt::WA_OpaquePaintEvent);
  resize(kWidth, kHeight);
  for (const ServiceButton& b : kButtons) {
    CButtonEx& button = Button(b.service);
    button.setObjectName(QString::number(b.id));
    button.setText(b.caption);
    button.setAccessibleName(b.caption);
    button.SetImagesWithDisabled(QBrush(QColor::fromRgb(kPanelFill)), b.image, b.image, b.image,
                                 kDisabledImage);
    button.setGeometry(b.geometry);
    const UploadService service = b.service;
    connect(&button, &QAbstractButton::clicked, this, [this, service] { OpenUploadPage(service); });
  }
}

// Youku is also the fallback after the switch, so a service added without its own case would get
// Youku's button.
CButtonEx& CUploadDlg::Button(UploadService service) {
  switch (service) {
    case UploadService::kYoutube: return youtube_;
    case UploadService::kFacebook: return facebook_;
    case UploadService::kYouku: break;
  }
  return youku_;
}

// Only an https page is opened: the address is a setting, and anything
// else (a file, a program's URL scheme) is not an upload page. The panel
// goes first, so a box saying why nothing opened is not left over it.
void CUploadDlg::OpenUploadPage(UploadService service) {
  hide();
  if (const auto url = UploadPageUrl(service)) {
    platform::OpenUrlOrSayWhy(this, *url);
  } else {
    platform::Dialogs().MessageBox(
        this, {QStringLiteral("The upload page address in %1 is not an https address.")
                   .arg(QLatin1String(UploadPageSetting(service))),
               QStringLiteral("Error")});
  }
}

void CUploadDlg::paintEvent(QPaintEvent*) {
  skin::CArcMemDC painter(this, rect());
  painter.fillRect(rect(), QColor::fromRgb(kPanelFill));
  painter.setPen(QColor::fromRgba(kFrameColour));
  // The pen draws one pixel beyond the rectangle's size, so at 300 by 150 the reduced 299 by 149
  // puts the right and bottom edges on the last visible pixels, 299 and 149.
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
  painter.drawLine(0, kCaptionHeight, width(), kCaptionHeight);
  painter.setPen(Qt::black);
  painter.setFont(skin::ConverterTitleFont());
  painter.drawText(QRect(8, 0, width() - 16, kCaptionHeight), Qt::AlignVCenter | Qt::AlignLeft,
                   kCaption);
}
