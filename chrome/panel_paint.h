#pragma once
// What the player window and its bars fill where no artwork is drawn: the
// GDI colour RGB(1, 0, 0), a black that is not exactly black.
#include <QColor>

namespace chrome {

constexpr QRgb kWindowFill = 0xFF010000;

}  // namespace chrome
