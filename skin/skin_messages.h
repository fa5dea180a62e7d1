#pragma once
// What the skinned sliders post to their parent window.
//
// The seek and volume bars post WM_HSCROLL as a track bar does: the low word
// of wParam is the code, the high word the new position, and lParam names
// the slider by its control id (the number in its objectName) rather than
// by a window handle. The range slider posts UM_RANGE_CHANGED with its
// control id in wParam and which value changed in lParam.
#include <cstdint>

#include "platform/messages.h"

class QWidget;

namespace skin {

constexpr unsigned WM_HSCROLL = 0x0114;
constexpr int TB_THUMBPOSITION = 4;  // once, at release, after a change
constexpr int TB_THUMBTRACK = 5;     // while the value changes

constexpr unsigned UM_RANGE_CHANGED = 1174;
constexpr platform::LParam kRangeLeftChanged = 0;
constexpr platform::LParam kRangeRightChanged = 1;
constexpr platform::LParam kRangeClicked = 2;  // a click between the thumbs

constexpr platform::WParam MakeScrollWParam(int code, int position) {
  return (static_cast<platform::WParam>(static_cast<std::uint16_t>(position)) << 16) |
         static_cast<std::uint16_t>(code);
}
constexpr int ScrollCode(platform::WParam wParam) {
  return static_cast<std::uint16_t>(wParam & 0xFFFF);
}
// The position as the signed 16-bit number a track bar reports.
constexpr int ScrollPosition(platform::WParam wParam) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>((wParam >> 16) & 0xFFFF));
}

// The control id a window gave the widget (its objectName), 0 when none.
int ControlId(const QWidget* widget);

// Posts WM_HSCROLL with code and position from slider to its parent.
void PostScroll(QWidget* slider, int code, int position);

}  // namespace skin
