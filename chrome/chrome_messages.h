#pragma once
// What the player window's chrome (caption bar, bottom bar, float panel)
// posts to the player window. The bottom bar's stop button posts the
// player core's UM_PLAYER_EVENT (player/player_notifications.h) with a stop
// asked for by the user interface.
#include "platform/messages.h"

namespace chrome {

constexpr unsigned UM_PLAY_PAUSE = 1129;
constexpr unsigned UM_VOLUME = 1135;  // wParam 1021, lParam 0..80
constexpr unsigned UM_SEEK = 1136;    // wParam 1020, lParam 0..99
constexpr unsigned UM_CLOSE = 1141;
constexpr unsigned UM_MINIMIZE = 1143;
constexpr unsigned UM_OPEN_FILE = 1148;
constexpr unsigned UM_NEXT_FRAME = 1155;
constexpr unsigned UM_MUTE = 1156;  // wParam 1 mute, 0 sound on
constexpr unsigned UM_TOGGLE_FULLSCREEN = 1157;
constexpr unsigned UM_CAPTION_HOVER = 1164;
constexpr unsigned UM_CAPTION_LEAVE = 1165;
constexpr unsigned UM_BOTTOM_HOVER = 1167;  // on hover and on leave
constexpr unsigned UM_OPEN_CONVERTER = 1172;
constexpr unsigned UM_FLOAT_HOVER = 1173;  // the number of the surface's pointer-top cue
constexpr unsigned UM_FLOAT_LEAVE = 1174;
// lParam a view mode (0, 1, 3, 4, 5) or a command (8 Direction, 9 Reset).
constexpr unsigned UM_VIEW_COMMAND = 1184;

}  // namespace chrome
