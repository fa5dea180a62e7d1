#pragma once
// The toolkit's fonts. A face that the machine lacks falls back to the
// named Debian faces in order (scripts/install-deps.sh installs them).
#include <QFont>
#include <QStringList>

namespace skin {

// "Fixedsys Excelsior" first, then JetBrains Mono (fonts-jetbrains-mono),
// then DejaVu Sans Mono (fonts-dejavu-core).
QStringList CaptionFontFamilies();

// Button captions, the caption bar's title: 15 pixels, normal weight,
// antialiased.
QFont ButtonCaptionFont();

// The converter's title: the system's default face, bold.
QFont ConverterTitleFont();

}  // namespace skin
