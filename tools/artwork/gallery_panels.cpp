/*
 * Builds painted panels for the gallery as child widgets. Each factory places a Canvas on the
 * parent, adds one layer to it, a function that paints into the canvas's rectangle, and returns
 * the canvas so that the caller can put controls or further layers on it. Nothing is drawn at that
 * moment: the layers run later, in the order they were added, when Qt asks the canvas to paint.
 * For that reason they capture their texts, colours and images by value, and load skin images by
 * number while painting.
 */
#include "gallery_panels.h"

#include <QLinearGradient>
#include <QPainter>

#include "skin/skin_fonts.h"
#include "skin/skin_image.h"
#include "skin/skin_painter.h"

namespace gallery {
namespace {

constexpr QRgb kWindowFill = 0xFF010000;
constexpr QRgb kConverterBody = 0xFFEDEDED;

// The parent owns the canvas and deletes it; callers need the pointer only to add to it. The
// rectangle is in the parent's coordinates.
Canvas* Place(QWidget* parent, const QRect& place) {
  auto* canvas = new Canvas(parent);
  canvas->setGeometry(place);
  return canvas;
}

QRect Whole(const QImage& image) { return {QPoint(0, 0), skin::SkinImageSize(image)}; }

// The band's stretched middle leaves out the image's last column.
void PaintTitleBand(QPainter& painter, const QRect& client) {
  const QImage band = skin::LoadSkinImage(158);
  QRect source = Whole(band);
  source.setWidth(source.width() - 1);
  skin::DrawSkinImage(painter, QRect(0, 0, client.width(), 30), band, source);
  // The ends go on after the band and cover its first and last 42 columns; on a bar 1022 wide the
  // right one starts at 980.
  const QImage left = skin::LoadSkinImage(189);
  const QImage right = skin::LoadSkinImage(188);
  skin::DrawSkinImage(painter, QRect(0, 0, 42, 30), left, Whole(left));
  skin::DrawSkinImage(painter, QRect(client.width() - 42, 0, 42, 30), right, Whole(right));
}

// The shade runs from row 0 to row 15 in the painter's coordinates, so it fits a strip whose top
// is at row 0; RepeatSpread would start it again below that.
QLinearGradient SeekGradient() {
  QLinearGradient shade(0, 0, 0, 15);
  shade.setColorAt(0, QColor(0x20, 0x20, 0x20));
  shade.setColorAt(1, QColor(0x09, 0x09, 0x09));
  shade.setSpread(QGradient::RepeatSpread);
  return shade;
}

}  // namespace

void Canvas::paintEvent(QPaintEvent*) {
  skin::CArcMemDC painter(this, rect());
  for (const auto& layer : layers_) {
    // Gives each layer the painter in the same state: a font or pen set by one does not reach the
    // next.
    painter.save();
    layer(painter, rect());
    painter.restore();
  }
}

Canvas* CaptionBar(QWidget* parent, const QRect& place, const QString& title) {
  auto* bar = Place(parent, place);
  bar->AddLayer([title](QPainter& painter, const QRect& client) {
    painter.fillRect(client, QColor::fromRgb(kWindowFill));
    PaintTitleBand(painter, client);
    painter.setFont(skin::ButtonCaptionFont());
    painter.setPen(Qt::white);
    // 160 columns stay free on both sides, which keeps the title centred on the bar: a width of
    // 1022 gives columns 160 to 861.
    painter.drawText(QRect(160, 0, client.width() - 320, 30), Qt::AlignCenter, title);
    painter.drawText(QRect(40, 0, client.width() - 350, 30), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("Nivaro Converter and Player V1.0.5"));
  });
  return bar;
}

Canvas* BottomBar(QWidget* parent, const QRect& place, const QString& elapsed,
                  const QString& total) {
  auto* bar = Place(parent, place);
  bar->AddLayer([elapsed, total](QPainter& painter, const QRect& client) {
    const int w = client.width();
    painter.fillRect(client, QColor::fromRgb(kWindowFill));
    painter.fillRect(QRect(0, 0, w, 15), SeekGradient());
    // One column is stretched from 38 to w - 32. The ends painted later overlap it, the left one
    // by 16 columns, the right one by 3.
    const QImage middle = skin::LoadSkinImage(161);
    skin::DrawSkinImage(painter, QRect(38, 15, w - 70, 40), middle,
                        QRect(0, 0, 1, skin::SkinImageSize(middle).height()));
    // With w = 1022 the piece starts at 483 - 105 = 378. The play and stop buttons cut their
    // backgrounds from this image by their distance from that start, so moving it means changing
    // their slices as well.
    const QImage centre = skin::LoadSkinImage(314);
    skin::DrawSkinImage(painter, QRect((w - 55) / 2 - 105, 15, 255, 40), centre, Whole(centre));
    const QImage left = skin::LoadSkinImage(185);
    skin::DrawSkinImage(painter, QRect(0, 15, 54, 40), left, Whole(left));
    const QImage right = skin::LoadSkinImage(184);
    skin::DrawSkinImage(painter, QRect(w - 35, 15, 35, 40), right, Whole(right));
    QFont small(QStringLiteral("DejaVu Sans"));
    small.setPixelSize(10);
    painter.setFont(small);
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, 0, 50, 15), Qt::AlignCenter, elapsed);
    painter.drawText(QRect(w - 50, 0, 50, 15), Qt::AlignCenter, total);
  });
  return bar;
}

Canvas* PanelStrip(QWidget* parent, const QRect& place) {
  auto* strip = Place(parent, place);
  strip->AddLayer([](QPainter& painter, const QRect& client) {
    const QImage middle = skin::LoadSkinImage(161);
    skin::DrawSkinImage(painter, client, middle,
                        QRect(0, 0, 1, skin::SkinImageSize(middle).height()));
  });
  return strip;
}

Canvas* FloatPanel(QWidget* parent, const QRect& place) {
  auto* panel = Place(parent, place);
  panel->AddLayer([](QPainter& painter, const QRect& client) {
    painter.fillRect(client, Qt::black);
    const QImage background = skin::LoadSkinImage(398);
    const QSize size = skin::SkinImageSize(background);
    skin::DrawSkinImage(painter, client, background, QRect(1, 0, size.width() - 2, size.height()));
  });
  return panel;
}

Canvas* ConverterBody(QWidget* parent, const QRect& place, const QString& title) {
  auto* body = Place(parent, place);
  body->AddLayer([title](QPainter& painter, const QRect& client) {
    painter.fillRect(client, QColor::fromRgb(kConverterBody));
    PaintTitleBand(painter, client);
    painter.setFont(skin::ConverterTitleFont());
    painter.setPen(Qt::white);
    painter.drawText(QRect(30, 0, client.width() - 30, 30), Qt::AlignLeft | Qt::AlignVCenter,
                     title);
  });
  return body;
}

Canvas* Fill(QWidget* parent, const QRect& place, QRgb colour) {
  auto* fill = Place(parent, place);
  fill->AddLayer([colour](QPainter& painter, const QRect& client) {
    // fromRgba keeps the alpha, unlike fromRgb: colour 0 paints nothing and leaves the canvas to
    // the layers added after it.
    painter.fillRect(client, QColor::fromRgba(colour));
  });
  return fill;
}

Canvas* Picture(QWidget* parent, const QRect& place, const QImage& image) {
  auto* picture = Place(parent, place);
  picture->AddLayer([image](QPainter& painter, const QRect& client) {
    painter.fillRect(client, QColor::fromRgb(kWindowFill));
    const QSize size = skin::SkinImageSize(image);
    // Half of the surplus is cut on either side: an image 1200 wide in a client of 1024 is read
    // from column 88.
    const QRect source((size.width() - client.width()) / 2, (size.height() - client.height()) / 2,
                       client.width(), client.height());
    skin::DrawSkinImage(painter, client, image, source);
  });
  return picture;
}

Canvas* Label(QWidget* parent, const QRect& place, const QString& text, QRgb colour, int pixelSize,
              bool bold) {
  auto* label = Place(parent, place);
  // The label paints no background, so the panel under it shows between the letters.
  label->setAttribute(Qt::WA_TranslucentBackground);
  label->AddLayer([text, colour, pixelSize, bold](QPainter& painter, const QRect& client) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    painter.setFont(font);
    painter.setPen(QColor::fromRgb(colour));
    painter.drawText(client, Qt::AlignLeft | Qt::AlignVCenter, text);
  });
  return label;
}

}  // namespace gallery
