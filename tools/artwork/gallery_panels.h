#pragma once
// Stand-ins for the windows' panels, painted as the windows paint them
// (title band, bottom bar, view panel, the converter's light body), so the
// gallery shows each control on the background it will have.
#include <QImage>
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

namespace gallery {

// A widget that paints a list of layers, first to last.
class Canvas : public QWidget {
 public:
  using Layer = std::function<void(QPainter&, const QRect& client)>;
  explicit Canvas(QWidget* parent = nullptr) : QWidget(parent) {}
  void AddLayer(Layer layer) { layers_.push_back(std::move(layer)); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::vector<Layer> layers_;
};

// The caption bar: band 158 with ends 189 and 188, the product text and a
// title.
Canvas* CaptionBar(QWidget* parent, const QRect& place, const QString& title);
// The bottom bar's panel: 161 stretched, 314 in the middle, 185 and 184 at
// the ends, the top 15 rows in the seek bar's gradient with two times.
Canvas* BottomBar(QWidget* parent, const QRect& place, const QString& elapsed,
                  const QString& total);
// The bottom bar's stretched middle (161) alone, 40 rows high.
Canvas* PanelStrip(QWidget* parent, const QRect& place);
// The view panel: 398 stretched without its end columns.
Canvas* FloatPanel(QWidget* parent, const QRect& place);
// The converter's body: 0xEDEDED, the title band with "Converter".
Canvas* ConverterBody(QWidget* parent, const QRect& place, const QString& title);
// A plain fill.
Canvas* Fill(QWidget* parent, const QRect& place, QRgb colour);
// An image cut to place: its middle part, unscaled.
Canvas* Picture(QWidget* parent, const QRect& place, const QImage& image);
// A label in the gallery's own small type.
Canvas* Label(QWidget* parent, const QRect& place, const QString& text, QRgb colour,
              int pixelSize = 12, bool bold = false);

}  // namespace gallery
