#pragma once
// The player window's private messages and the notification kinds the
// player core reports engine events with.
#include "platform/messages.h"

namespace player {

// Notification kinds passed to CMediaPlayer::notify.
constexpr int kNotifyStopped = 1158;  // also: end of media
constexpr int kNotifyPaused = 1159;
constexpr int kNotifyPlaying = 1160;  // b = duration in ms, low 32 bits
constexpr int kNotifyPosition = 1161;  // a = position x 100

// lParam of UM_PLAYER_EVENT with kNotifyStopped.
constexpr platform::LParam kStopByUserInterface = 1175;
constexpr platform::LParam kStopAtEndOfMedia = 1176;

constexpr unsigned UM_PLAY_PAUSE = 1129;
constexpr unsigned UM_POSITION = 1134;
constexpr unsigned UM_VOLUME = 1135;
constexpr unsigned UM_SEEK = 1136;
constexpr unsigned UM_CLOSE = 1141;
constexpr unsigned UM_MINIMIZE = 1143;
constexpr unsigned UM_OPEN_FILE = 1148;
constexpr unsigned UM_NEXT_FRAME = 1155;
constexpr unsigned UM_MUTE = 1156;
constexpr unsigned UM_TOGGLE_FULLSCREEN = 1157;
constexpr unsigned UM_PLAYER_EVENT = 1162;
constexpr unsigned UM_CAPTION_HOVER = 1164;
constexpr unsigned UM_CAPTION_LEAVE = 1165;
constexpr unsigned UM_BOTTOM_HOVER = 1167;
constexpr unsigned UM_OPEN_CONVERTER = 1172;
constexpr unsigned UM_VIDEO_POINTER_TOP = 1173;
constexpr unsigned UM_FLOAT_LEAVE = 1174;
constexpr unsigned UM_FRAME_DRAWN = 1180;
constexpr unsigned UM_VIEW_DRAG = 1181;
constexpr unsigned UM_VIEW_FLING = 1182;
constexpr unsigned UM_VIEW_ZOOM = 1183;
constexpr unsigned UM_VIEW_COMMAND = 1184;
constexpr unsigned UM_VIDEO_DROPFILES = 1187;
constexpr unsigned UM_VIDEO_LBUTTONDOWN = 1188;

}  // namespace player
