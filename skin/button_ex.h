#pragma once
// CButtonEx, the push button of every skinned window: one skin image per
// state (normal, hover, pressed, disabled), a background (a slice of a skin
// image or a solid brush), an optional centred caption and a tooltip that
// appears after the pointer has rested 2 seconds. It reports clicks as any
// push button does (clicked()); a double-click counts as a second click.
#include <QAbstractButton>
#include <QBrush>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>
#include <QTimer>

#include "skin/background_slice.h"

class CButtonEx : public QAbstractButton {
  Q_OBJECT

 public:
  // Caption colour of a disabled button.
  static constexpr QRgb kDisabledCaptionColour = 0xFFD3D3D3;
  // Pixels between the button's edge and the hover frame in frame mode.
  static constexpr int kFrameInset = 3;
  static constexpr int kTooltipDelayMs = 2000;
  // How long a shown tooltip stays: ten times its delay, as tooltips do.
  static constexpr int kTooltipShowMs = 10 * kTooltipDelayMs;

  explicit CButtonEx(QWidget* parent = nullptr);

  // Image ids are skin image ids; 0 is none. Every setter drops the images
  // it replaces.
  // Keeps the disabled image; clears the background image.
  void SetImages(const QBrush& brush, int normal, int hover, int pressed);
  void SetImagesWithDisabled(const QBrush& brush, int normal, int hover, int pressed, int disabled);
  // Keeps brush and disabled image; background is drawn as a slice.
  void SetFrameImages(int normal, int hover, int pressed, int background,
                      skin::BackgroundSlice slice);
  // A toggle's look: normal and pressed, with the hover frame 132.
  void SetToggleImages(int normal, int pressed);
  // Ignored for an empty text. An inactive tooltip keeps its text but never
  // shows.
  void SetTooltip(const QString& text, bool activate);

  void SetCaption(const QString& caption) {
    caption_ = caption;
    update();
  }
  void SetCaptionShown(bool shown) {
    captionShown_ = shown;
    update();
  }
  void SetCaptionColour(QColor colour) {
    captionColour_ = colour;
    update();
  }
  // Frame mode: the hover image is a frame stretched behind the glyph.
  void SetFrameMode(bool on) {
    frameMode_ = on;
    update();
  }
  // A suppressed button draws nothing; what is behind it shows.
  void SetSuppressed(bool on) {
    suppressed_ = on;
    update();
  }

  bool IsHovered() const { return hovered_; }
  bool IsFrameMode() const { return frameMode_; }
  int NormalImageId() const { return normalImageId_; }
  QSize NormalImageSize() const;
  QString TooltipText() const { return tooltipText_; }
  bool TooltipActive() const { return tooltipActive_; }
  QString Caption() const { return caption_; }

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  void ClearStateImages();
  void BeginHover();
  void ShowTooltip();
  void DrawBackground(QPainter& painter) const;
  void DrawStateImage(QPainter& painter) const;
  void DrawFramed(QPainter& painter, const QImage& glyph, int offset) const;
  void DrawCaption(QPainter& painter) const;

  QImage normal_, hover_, pressed_, disabled_, background_;
  skin::BackgroundSlice slice_;
  QBrush brush_;
  int normalImageId_ = 0;

  QString caption_;
  bool captionShown_ = false;
  QColor captionColour_ = Qt::black;
  QFont font_;
  bool frameMode_ = false;
  bool suppressed_ = false;

  bool tracking_ = false;
  bool hovered_ = false;

  QString tooltipText_;
  bool tooltipActive_ = false;
  QTimer tooltipDelay_;
};
