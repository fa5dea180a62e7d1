// nivaro-skin-gallery OUT.png [BACKDROP] [--scale 2]
//
// Renders every skinned control in each of its states, on the backgrounds
// the windows give them, into one picture: the player window idle and
// playing (BACKDROP, a picture of a panorama, fills the video), the
// controls state by state, the converter's controls, the sliders.
#include <QApplication>
#include <QEnterEvent>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <algorithm>
#include <cstdio>
#include <functional>

#include "gallery_panels.h"
#include "skin/button_ex.h"
#include "skin/range_slider.h"
#include "skin/skin_image.h"
#include "skin/skin_painter.h"
#include "skin/slider_ctrl_ex.h"
#include "skin/slider_volume.h"

namespace {

using gallery::Canvas;

// The 1024 columns of the player window plus a margin of 20 on both sides. The height has no
// constant: it is the sum of the sections.
constexpr int kPageWidth = 1064;
constexpr int kMargin = 20;
constexpr QRgb kPage = 0xFF15171A;
constexpr QRgb kHeading = 0xFFE8EDF5;
constexpr QRgb kNote = 0xFF8C97A8;
constexpr QRgb kBrushGrey = 0xFFEDEDED;

enum class Look { Normal, Hover, Pressed, Disabled };

// Delivers the enter event directly, with no pointer involved. sendEvent returns once the widget
// has handled the event and does not take ownership, so the event can live on the stack.
void ShowHover(QWidget* widget) {
  QEnterEvent enter(QPointF(4, 4), QPointF(4, 4), QPointF(4, 4));
  QCoreApplication::sendEvent(widget, &enter);
}

void Apply(CButtonEx* button, Look look) {
  if (look == Look::Hover) ShowHover(button);
  if (look == Look::Pressed) button->setDown(true);
  if (look == Look::Disabled) button->setEnabled(false);
}

// The look comes last, on a button that already has its place and images. setup must hold a
// function, since it is called for each button; the parent owns the result.
CButtonEx* Button(QWidget* parent, const QRect& place, const std::function<void(CButtonEx&)>& setup,
                  Look look = Look::Normal) {
  auto* button = new CButtonEx(parent);
  button->setGeometry(place);
  setup(*button);
  Apply(button, look);
  return button;
}

// Setups of the windows' buttons, as the windows give them.
using Setup = std::function<void(CButtonEx&)>;

// The normal picture also serves as the pressed one, and frame mode sets this kind apart from
// Plain. The lambda copies its arguments, so one Setup can dress several buttons after this call
// has returned.
Setup Framed(int normal, int hover, int background, skin::BackgroundSlice slice = {}) {
  return [=](CButtonEx& b) {
    b.SetFrameImages(normal, hover, normal, background, slice);
    b.SetFrameMode(true);
  };
}
Setup Plain(int normal, int hover, int pressed, int background, skin::BackgroundSlice slice) {
  return [=](CButtonEx& b) { b.SetFrameImages(normal, hover, pressed, background, slice); };
}
Setup Toggled(int selected, int background) {
  return [=](CButtonEx& b) {
    b.SetFrameImages(0, 0, 0, background, {});
    b.SetToggleImages(selected, selected);
    b.SetFrameMode(true);
  };
}
// An empty text skips the caption calls and leaves colour unused; buttons with a picture alone
// pass {} and 0.
Setup Captioned(int normal, int hover, int pressed, int disabled, const QString& text,
                QRgb colour) {
  return [=](CButtonEx& b) {
    b.SetImagesWithDisabled(QBrush(QColor::fromRgb(kBrushGrey)), normal, hover, pressed, disabled);
    if (!text.isEmpty()) {
      b.SetCaption(text);
      b.SetCaptionShown(true);
      b.SetCaptionColour(QColor::fromRgb(colour));
    }
  };
}

// The bottom bar's button backgrounds: the centre piece at the buttons'
// places in it, the stretched middle elsewhere.
constexpr skin::BackgroundSlice kPlaySlice{115, 5, 40};
// The first two numbers are the button's offset within the centre piece, which BottomBar starts at
// column (w - 55) / 2 - 105, row 15. For w = 1022 that column is 378; play stands at 493 and stop
// at 535, both on row 20, which gives 115, 157 and 5.
constexpr skin::BackgroundSlice kStopSlice{157, 5, 40};
constexpr skin::BackgroundSlice kBarSlice{0, 5, 40};

// Moves y past the heading, 22 rows of text and 8 of space. The sections pass the same y on, so
// that each starts below the one before.
void Heading(QWidget* page, int& y, const QString& text, const QString& note = {}) {
  gallery::Label(page, QRect(kMargin, y, 600, 22), text, kHeading, 15, true);
  if (!note.isEmpty()) gallery::Label(page, QRect(kMargin + 330, y, 700, 22), note, kNote, 11);
  y += 30;
}

// The caption bar's three buttons at their places for a bar w wide.
void CaptionButtons(QWidget* bar, int w, bool maximised) {
  Button(bar, QRect(w - 100, 0, 30, 30), Framed(131, 132, 158));
  Button(bar, QRect(w - 70, 0, 30, 30), Framed(maximised ? 344 : 147, 132, 158));
  Button(bar, QRect(w - 40, 0, 30, 30), Framed(129, 132, 158));
}

// The bottom bar's controls at their places for a bar w x 55.
void BottomControls(QWidget* bar, int w, bool playing, int percent, int volume) {
  const int h = 55;
  // Grows with the bar from 1 at 640 columns to 1.5 at 960 and stays there. From 640 up the volume
  // slider is about 70 * k wide and so ends 120 columns before the right edge: at w = 1022 it runs
  // from 797 to 902, and the sound button, 30 wide from 767, ends where it begins.
  const double k = std::clamp(w / 640.0, 1.0, 1.5);
  if (playing) {
    Button(bar, QRect((w - 35) / 2, 20, 30, 30), Plain(215, 216, 214, 314, kPlaySlice));
  } else {
    Button(bar, QRect((w - 35) / 2, 20, 30, 30), Plain(163, 164, 162, 314, kPlaySlice));
  }
  Button(bar, QRect((w - 55) / 2 + 52, 20, 30, 30), Framed(167, 132, 314, kStopSlice));
  Button(bar, QRect(static_cast<int>(w - 70 * k - 150), h - 34, 30, 30),
         Framed(176, 132, 161, kBarSlice));
  Button(bar, QRect(w - 105, h - 35, 34, 32), Plain(186, 187, 194, 161, kBarSlice));
  Button(bar, QRect(60, h - 35, 30, 30), Framed(456, 132, 161, kBarSlice));
  auto* seek = new CSliderCtrlEx(bar);
  // Fills the 15 gradient rows at the top of the bar and leaves 50 columns on either side, where
  // BottomBar writes the two times.
  seek->setGeometry(50, h - 55, w - 100, 15);
  seek->setRange(0, 100);
  seek->SetThumbPercent(percent);
  if (playing) ShowHover(seek);
  auto* sound = new CSliderVolume(bar);
  sound->setGeometry(static_cast<int>(w - 70 * k - 120), h - 32, w <= 960 ? w * 70 / 640 : 105, 25);
  sound->setRange(0, 80);
  sound->setValue(volume);
  sound->SetVolumeImages(7, 40, 161);
}

// Paints two windows, each a Fill with its parts as children. Siblings created later lie on top,
// so the order of the calls decides what covers what: caption and bottom bar come after the
// picture, the view panel after both picture and caption.
void PlayerWindow(QWidget* page, int& y, const QImage& backdrop) {
  Heading(page, y, "Player window", "idle, 1024 x 597, as it starts");
  const int w = 1024, h = 597;
  auto* window = gallery::Fill(page, QRect(kMargin, y, w, h), 0xFF010000);
  // The picture is 512 rows high and ends at row 542; the bottom bar starts at 541 and covers its
  // last row. The bars are set in by one column, and the lower one ends a row early, so the
  // window's fill shows as an edge around them.
  gallery::Picture(window, QRect(0, 30, w, h - 85), skin::LoadSkinImage(463));
  auto* caption = gallery::CaptionBar(window, QRect(1, 1, w - 2, 30), QString());
  CaptionButtons(caption, w - 2, false);
  auto* bottom = gallery::BottomBar(window, QRect(1, h - 56, w - 2, 55), "00:00:00", "00:00:00");
  BottomControls(bottom, w - 2, false, 0, 50);
  y += h + 24;

  Heading(page, y, "Playing", "view panel shown, pointer on the seek bar, volume 60 of 80");
  const int video = 130;
  auto* playing = gallery::Fill(page, QRect(kMargin, y, w, 30 + video + 56), 0xFF010000);
  gallery::Picture(playing, QRect(0, 30, w, video), backdrop);
  auto* title = gallery::CaptionBar(playing, QRect(1, 1, w - 2, 30), "dual_lens_video.mp4");
  CaptionButtons(title, w - 2, true);
  // Starts at row 29 and so covers the last two rows of the caption bar, which reaches down to row
  // 30.
  auto* panel = gallery::FloatPanel(playing, QRect(0, 29, w, 30));
  Button(panel, QRect(w - 40, 0, 30, 30), Framed(431, 397, 398));
  Button(panel, QRect(w - 80, 0, 30, 30), Plain(432, 432, 433, 398, {}), Look::Hover);
  Button(panel, QRect(w - 120, 0, 30, 30), Toggled(413, 398));
  Button(panel, QRect(w - 150, 0, 30, 30), Framed(418, 397, 398), Look::Hover);
  auto* bar = gallery::BottomBar(playing, QRect(1, 30 + video, w - 2, 55), "00:01:23", "00:03:20");
  // 41 percent agrees with the times on the bar: 83 of 200 seconds is 41.5.
  BottomControls(bar, w - 2, true, 41, 60);
  y += 30 + video + 56 + 24;
}

// What stands behind a row's buttons: the bar they belong to, cut so that
// each button's own background slice continues it.
enum class Backdrop { TitleBand, BarMiddle, PlayPlace, StopPlace, ViewPanel };

// looks and states run in parallel: StateGrid counts the columns by looks and reads states at the
// same index, so states must be at least as long.
struct Row {
  const char* name;
  QSize size;
  Backdrop backdrop;
  std::vector<Setup> looks;  // one setup per column; null for none
  std::vector<Look> states;
};

constexpr int kCellWidth = 54;

int CellHeight(Backdrop backdrop) {
  return backdrop == Backdrop::TitleBand || backdrop == Backdrop::ViewPanel ? 30 : 40;
}

void PaintBackdrop(QPainter& painter, const QRect& client, Backdrop backdrop) {
  const auto draw = [&](int id, QRect source) {
    skin::DrawSkinImage(painter, client, skin::LoadSkinImage(id), source);
  };
  // A button 30 wide stands 12 columns into its cell of 54. Starting the source 12 columns before
  // the button's slice, at 115 - 12 = 103 for play, puts column 115 of the piece under the
  // button's left edge, where the button's own background takes over.
  const int margin = (kCellWidth - 30) / 2;
  switch (backdrop) {
    case Backdrop::TitleBand:
      return draw(158, QRect(8, 0, 1, 30));
    case Backdrop::BarMiddle:
      return draw(161, QRect(0, 0, 1, 40));
    case Backdrop::PlayPlace:
      return draw(314, QRect(115 - margin, 0, kCellWidth, 40));
    case Backdrop::StopPlace:
      return draw(314, QRect(157 - margin, 0, kCellWidth, 40));
    case Backdrop::ViewPanel:
      return draw(398, QRect(1, 0, 27, 26));
  }
}

// Takes y by value, so the caller has to move its own y past the grid. Columns are 62 apart, the
// cell and 8 of space, after 110 for the row's name.
void StateGrid(QWidget* page, int x, int y, const QStringList& columns,
               const std::vector<Row>& rows) {
  const int labelWidth = 110, cell = kCellWidth + 8;
  for (int c = 0; c < columns.size(); ++c)
    gallery::Label(page, QRect(x + labelWidth + c * cell, y, cell, 16), columns[c], kNote, 11);
  y += 20;
  for (const auto& row : rows) {
    const int height = CellHeight(row.backdrop);
    gallery::Label(page, QRect(x, y, labelWidth, height), row.name, kHeading, 12);
    for (size_t c = 0; c < row.looks.size(); ++c) {
      auto* well = gallery::Fill(
          page, QRect(x + labelWidth + static_cast<int>(c) * cell, y, kCellWidth, height), 0);
      // The backdrop is copied because the rows are gone by the time the page is painted.
      well->AddLayer([backdrop = row.backdrop](QPainter& painter, const QRect& client) {
        PaintBackdrop(painter, client, backdrop);
      });
      const int top = height == 40 ? 5 : 0;
      const QRect place((kCellWidth - row.size.width()) / 2, top, row.size.width(),
                        row.size.height());
      Button(well, place, row.looks[c], row.states[c]);
    }
    y += height + 6;
  }
}

std::vector<Setup> Three(const Setup& setup) { return {setup, setup, setup}; }
const std::vector<Look> kNormalHoverPressed{Look::Normal, Look::Hover, Look::Pressed};

void ControlStates(QWidget* page, int& y) {
  Heading(page, y, "Controls, state by state", "dark panels: title band, bottom bar, view panel");
  const QSize square(30, 30);
  const std::vector<Row> chrome{
      {"Minimise", square, Backdrop::TitleBand, Three(Framed(131, 132, 158)), kNormalHoverPressed},
      {"Maximise", square, Backdrop::TitleBand, Three(Framed(147, 132, 158)), kNormalHoverPressed},
      {"Restore", square, Backdrop::TitleBand, Three(Framed(344, 132, 158)), kNormalHoverPressed},
      {"Close", square, Backdrop::TitleBand, Three(Framed(129, 132, 158)), kNormalHoverPressed},
      {"Play", square, Backdrop::PlayPlace, Three(Plain(163, 164, 162, 314, kPlaySlice)),
       kNormalHoverPressed},
      {"Pause", square, Backdrop::PlayPlace, Three(Plain(215, 216, 214, 314, kPlaySlice)),
       kNormalHoverPressed},
      {"Stop", square, Backdrop::StopPlace, Three(Framed(167, 132, 314, kStopSlice)),
       kNormalHoverPressed},
      {"Sound on", square, Backdrop::BarMiddle, Three(Framed(176, 132, 161, kBarSlice)),
       kNormalHoverPressed},
      {"Muted", square, Backdrop::BarMiddle, Three(Framed(190, 132, 161, kBarSlice)),
       kNormalHoverPressed},
      {"Open file",
       {34, 32},
       Backdrop::BarMiddle,
       Three(Plain(186, 187, 194, 161, kBarSlice)),
       kNormalHoverPressed},
      {"Converter", square, Backdrop::BarMiddle, Three(Framed(456, 132, 161, kBarSlice)),
       kNormalHoverPressed},
  };
  StateGrid(page, kMargin, y, {"normal", "hover", "pressed"}, chrome);

  const std::vector<Look> viewLooks{Look::Normal, Look::Hover, Look::Pressed, Look::Normal,
                                    Look::Hover};
  // The pressed column shows the selected picture: Plain passes it as the pressed one, where
  // Framed would repeat the normal picture.
  auto view = [&](const char* name, int normal, int selected) {
    return Row{
        name,
        square,
        Backdrop::ViewPanel,
        {Framed(normal, 397, 398), Framed(normal, 397, 398), Plain(normal, 397, selected, 398, {}),
         Toggled(selected, 398), Toggled(selected, 398)},
        viewLooks};
  };
  const std::vector<Row> views{view("Sphere", 412, 413),    view("Tile, Indome", 418, 419),
                               view("Halfball", 416, 417),  view("Layer", 420, 421),
                               view("Direction", 431, 430), view("Reset", 432, 433)};
  StateGrid(page, kMargin + 340, y, {"normal", "hover", "pressed", "selected", "sel. hover"},
            views);
  // Height of the left, taller grid: 4 rows of 30 + 6, 7 rows of 40 + 6, 20 for the column titles
  // and 14 of space, 500 in all. A row added to chrome has to be counted here too.
  y += 4 * 36 + 7 * 46 + 20 + 14;
}

void ConverterControls(QWidget* page, int& y) {
  Heading(page, y, "Converter window",
          "light body 0xEDEDED, title band, captions in the button font");
  auto* body = gallery::ConverterBody(page, QRect(kMargin, y, 660, 250), "Converter");
  Button(body, QRect(660 - 70, 0, 30, 30), Framed(131, 132, 158));
  Button(body, QRect(660 - 40, 0, 30, 30), Framed(129, 132, 158), Look::Hover);
  const QRgb white = 0xFFFFFFFF, black = 0xFF000000;
  Button(body, QRect(11, 40, 70, 35), Captioned(439, 438, 440, 437, "Add", white));
  Button(body, QRect(100, 40, 35, 35), Captioned(457, 458, 457, 399, {}, 0));
  Button(body, QRect(660 - 155, 40, 70, 35), Captioned(439, 438, 440, 437, "Start", white),
         Look::Hover);
  Button(body, QRect(660 - 80, 40, 70, 35), Captioned(439, 438, 440, 437, "Stop", white),
         Look::Disabled);
  const char* states[] = {"normal", "hover", "pressed", "disabled"};
  const Look looks[] = {Look::Normal, Look::Hover, Look::Pressed, Look::Disabled};
  // Columns are 90 apart. The narrower buttons move right by half their difference from the 70 of
  // Start: 5 for a width of 60, 17 for 35.
  for (int i = 0; i < 4; ++i) {
    const int x = 11 + i * 90;
    gallery::Label(body, QRect(x, 88, 80, 14), states[i], 0xFF5A6472, 11);
    Button(body, QRect(x, 104, 70, 35), Captioned(439, 438, 440, 437, "Start", white), looks[i]);
    Button(body, QRect(x + 5, 148, 60, 30), Captioned(353, 352, 351, 399, "Browse", black),
           looks[i]);
    Button(body, QRect(x + 17, 190, 35, 35), Captioned(457, 458, 457, 399, {}, 0), looks[i]);
  }
  gallery::Label(body, QRect(380, 88, 260, 14), "rotation: UP, RIGHT, DOWN, LEFT", 0xFF5A6472, 11);
  const int rotations[] = {422, 425, 423, 424};
  for (int i = 0; i < 4; ++i)
    Button(body, QRect(380 + i * 60, 104, 36, 36), Captioned(rotations[i], 0, 0, 0, {}, 0));

  auto* upload = gallery::Fill(body, QRect(380, 150, 260, 90), kBrushGrey);
  Button(upload, QRect(15, 15, 50, 60), Captioned(453, 453, 453, 399, {}, 0));
  Button(upload, QRect(95, 15, 55, 60), Captioned(450, 450, 450, 399, {}, 0));
  Button(upload, QRect(180, 15, 60, 60), Captioned(452, 452, 452, 399, {}, 0));
  y += 250 + 24;
}

void Sliders(QWidget* page, int& y) {
  Heading(page, y, "Sliders",
          "seek bar at 0, 50 and 100 % with the pointer on it; volume 0, 40, 80");
  const int percents[] = {0, 50, 100};
  // Each pass adds a seek bar on the left, 26 rows below the one before, and a volume slider on
  // the right, beside the one before. The lowest seek bar ends at 2 * 26 + 15 = 67, so the 80 rows
  // added afterwards clear both groups.
  for (int i = 0; i < 3; ++i) {
    auto* strip = gallery::Fill(page, QRect(kMargin, y + i * 26, 400, 15), 0xFF010000);
    auto* seek = new CSliderCtrlEx(strip);
    seek->setGeometry(0, 0, 400, 15);
    seek->SetThumbPercent(percents[i]);
    if (i > 0) ShowHover(seek);
    auto* bar = gallery::PanelStrip(page, QRect(kMargin + 440 + i * 130, y, 121, 40));
    auto* volume = new CSliderVolume(bar);
    volume->setGeometry(8, 8, 105, 25);
    volume->setRange(0, 80);
    volume->setValue(i * 40);
    volume->SetVolumeImages(7, 40, 161);
  }
  y += 80;

  Heading(page, y, "Range slider", "the preview pane's trim range, 614 x 16, thumbs of 13");
  // Each entry keeps left <= position <= right. The last one sets the ends only 10 apart, with the
  // position on the right end.
  struct Range {
    int left, right, position;
  } ranges[] = {{0, 100, 0}, {10, 80, 30}, {45, 55, 55}};
  auto* pane = gallery::Fill(page, QRect(kMargin, y, 660, 3 * 28 + 40), kBrushGrey);
  for (int i = 0; i < 3; ++i) {
    auto* slider = new CRangeSlider(pane);
    slider->setGeometry(13, 10 + i * 28, 614, 16);
    slider->SetImages(434, 435, 436);
    slider->SetThumbSize(13);
    slider->SetRight(ranges[i].right);
    slider->SetLeft(ranges[i].left);
    slider->SetPosition(ranges[i].position);
  }
  // The buttons are centred on columns 300 and 360, 30 to either side of the pane's middle, and
  // stand below the third slider, which ends at row 82.
  Button(pane, QRect(660 / 2 - 9 - 30, 10 + 3 * 28, 18, 16), Captioned(163, 164, 162, 0, {}, 0));
  Button(pane, QRect(660 / 2 - 9 + 30, 10 + 3 * 28, 18, 16), Captioned(215, 216, 214, 0, {}, 0));
  y += 3 * 28 + 40 + 24;
}

void Icon(QWidget* page, int& y) {
  Heading(page, y, "Application icon", "128, 64, 48, 32, 24 and 16 pixels");
  int x = kMargin;
  for (int size : {128, 64, 48, 32, 24, 16}) {
    const QString name = size == 128 ? QStringLiteral(":/icons/464.png")
                                     : QStringLiteral(":/icons/464-%1.png").arg(size);
    const QImage icon(name);
    // The tiles share a bottom line: the 48-pixel icon starts 80 rows down. The fill has the
    // page's colour, so transparent parts of an icon look like the page itself.
    auto* tile = gallery::Fill(page, QRect(x, y + 128 - size, size, size), kPage);
    tile->AddLayer(
        [icon](QPainter& painter, const QRect& client) { painter.drawImage(client, icon); });
    x += size + 24;
  }
  y += 128 + kMargin;
}

}  // namespace

int main(int argc, char** argv) {
  QStringList files;
  QByteArray scale = "1";
  for (int i = 1; i < argc; ++i) {
    if (QByteArray(argv[i]) == "--scale" && i + 1 < argc) {
      scale = argv[++i];
    } else {
      files << QString::fromLocal8Bit(argv[i]);
    }
  }
  // Exit status 2 means wrong arguments, 1 a picture that could not be written.
  if (files.isEmpty() || files.size() > 2 || (scale != "1" && scale != "2")) {
    std::fprintf(stderr, "usage: nivaro-skin-gallery OUT.png [BACKDROP] [--scale 2]\n");
    return 2;
  }
  // Before the application exists: it fixes the device pixel ratio.
  qputenv("QT_SCALE_FACTOR", scale);
  QApplication app(argc, argv);

  // Without a second file the name is empty and the image null. A picture that cannot be read also
  // gives a null image, and both cases fall back to skin image 463.
  QImage backdrop(files.size() > 1 ? files[1] : QString());
  if (backdrop.isNull()) backdrop = skin::LoadSkinImage(463);

  // Declared after app, so it is destroyed first, while the application still exists, and takes
  // its child widgets with it.
  gallery::Canvas page;
  page.AddLayer([](QPainter& painter, const QRect& client) {
    painter.fillRect(client, QColor::fromRgb(kPage));
  });
  int y = kMargin;
  PlayerWindow(&page, y, backdrop);
  ControlStates(&page, y);
  ConverterControls(&page, y);
  Sliders(&page, y);
  Icon(&page, y);
  // The height is known only now, after the sections have added theirs to y.
  page.resize(kPageWidth, y);

  // grab paints the page with its children although the window is not shown, and this is when the
  // layers run. At scale 2 the image is 2128 columns wide.
  const QImage shot = page.grab().toImage();
  if (!shot.save(files[0])) {
    std::fprintf(stderr, "nivaro-skin-gallery: cannot write %s\n", qPrintable(files[0]));
    return 1;
  }
  std::printf("%s\n", qPrintable(files[0]));
  return 0;
}
