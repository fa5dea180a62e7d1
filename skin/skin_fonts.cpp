/*
 * Captions get a fixed family list and a pixel height, which doesn't follow the screen's dpi,
 * while the title keeps the application's font and changes its weight alone.
 */
#include "skin/skin_fonts.h"

#include <QGuiApplication>

namespace skin {

QStringList CaptionFontFamilies() {
  return {QStringLiteral("Fixedsys Excelsior"), QStringLiteral("JetBrains Mono"),
          QStringLiteral("DejaVu Sans Mono")};
}

QFont ButtonCaptionFont() {
  QFont font;
  font.setFamilies(CaptionFontFamilies());
  font.setPixelSize(15);
  font.setWeight(QFont::Normal);
  font.setStyleHint(QFont::SansSerif, QFont::PreferAntialias);
  return font;
}

QFont ConverterTitleFont() {
  QFont font = QGuiApplication::font();
  font.setWeight(QFont::Bold);
  return font;
}

}  // namespace skin
