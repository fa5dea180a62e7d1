#pragma once
// The entry points the player core resolves by name from the media engine.
// A slot stays null when the library or the name is missing; every caller
// checks its slot. The conversion library has its own binding
// (libconvert/conversion_binding.h).
#include <vlc/vlc.h>

namespace player {

struct EngineLibraryNames {
  const char* engine = "libvlc.so.5";
};

struct EngineEntryPoints {
  decltype(&::libvlc_new) libvlc_new = nullptr;
  decltype(&::libvlc_release) libvlc_release = nullptr;
  decltype(&::libvlc_media_new_path) libvlc_media_new_path = nullptr;
  decltype(&::libvlc_media_release) libvlc_media_release = nullptr;
  decltype(&::libvlc_media_get_duration) libvlc_media_get_duration = nullptr;
  decltype(&::libvlc_media_player_new_from_media) libvlc_media_player_new_from_media = nullptr;
  decltype(&::libvlc_media_player_release) libvlc_media_player_release = nullptr;
  decltype(&::libvlc_media_player_event_manager) libvlc_media_player_event_manager = nullptr;
  decltype(&::libvlc_event_attach) libvlc_event_attach = nullptr;
  decltype(&::libvlc_media_player_play) libvlc_media_player_play = nullptr;
  decltype(&::libvlc_media_player_pause) libvlc_media_player_pause = nullptr;
  decltype(&::libvlc_media_player_stop) libvlc_media_player_stop = nullptr;
  decltype(&::libvlc_media_player_is_playing) libvlc_media_player_is_playing = nullptr;
  decltype(&::libvlc_media_player_get_time) libvlc_media_player_get_time = nullptr;
  decltype(&::libvlc_media_player_set_position) libvlc_media_player_set_position = nullptr;
  decltype(&::libvlc_media_player_next_frame) libvlc_media_player_next_frame = nullptr;
  decltype(&::libvlc_media_player_set_xwindow) libvlc_media_player_set_xwindow = nullptr;
  decltype(&::libvlc_video_set_format_callbacks) libvlc_video_set_format_callbacks = nullptr;
  decltype(&::libvlc_video_set_callbacks) libvlc_video_set_callbacks = nullptr;
  decltype(&::libvlc_audio_set_volume) libvlc_audio_set_volume = nullptr;
  decltype(&::libvlc_audio_set_mute) libvlc_audio_set_mute = nullptr;
};

// Loads the engine by name (it stays loaded until the process ends) and
// fills the table. Nothing is checked here.
EngineEntryPoints ResolveEngineEntryPoints(const EngineLibraryNames& names);

}  // namespace player
