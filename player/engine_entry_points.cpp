/*
 * Loads the media engine and fills a table with its functions, each looked up by name. A failed
 * load is reported by LoadRequiredModule and gives a null handle, which every lookup then turns
 * into a null slot.
 */
#include "player/engine_entry_points.h"

#include "platform/module_loader.h"

namespace player {

EngineEntryPoints ResolveEngineEntryPoints(const EngineLibraryNames& names) {
  using platform::ResolveInto;
  EngineEntryPoints e;
  // The handle is not handed on, since the pointers in the table are valid only while the library
  // stays loaded.
  platform::ModuleHandle vlc = platform::LoadRequiredModule(names.engine, "the media engine");

// The slot's name is also the string looked up, and its type sets the cast: libvlc_new becomes
// ResolveInto(vlc, "libvlc_new", e.libvlc_new). A new entry needs a field of exactly the exported
// name.
#define NIVARO_RESOLVE(module, name) ResolveInto(module, #name, e.name)
  NIVARO_RESOLVE(vlc, libvlc_new);
  NIVARO_RESOLVE(vlc, libvlc_release);
  NIVARO_RESOLVE(vlc, libvlc_media_new_path);
  NIVARO_RESOLVE(vlc, libvlc_media_release);
  NIVARO_RESOLVE(vlc, libvlc_media_get_duration);
  NIVARO_RESOLVE(vlc, libvlc_media_player_new_from_media);
  NIVARO_RESOLVE(vlc, libvlc_media_player_release);
  NIVARO_RESOLVE(vlc, libvlc_media_player_event_manager);
  NIVARO_RESOLVE(vlc, libvlc_event_attach);
  NIVARO_RESOLVE(vlc, libvlc_media_player_play);
  NIVARO_RESOLVE(vlc, libvlc_media_player_pause);
  NIVARO_RESOLVE(vlc, libvlc_media_player_stop);
  NIVARO_RESOLVE(vlc, libvlc_media_player_is_playing);
  NIVARO_RESOLVE(vlc, libvlc_media_player_get_time);
  NIVARO_RESOLVE(vlc, libvlc_media_player_set_position);
  NIVARO_RESOLVE(vlc, libvlc_media_player_next_frame);
  NIVARO_RESOLVE(vlc, libvlc_media_player_set_xwindow);
  NIVARO_RESOLVE(vlc, libvlc_video_set_format_callbacks);
  NIVARO_RESOLVE(vlc, libvlc_video_set_callbacks);
  NIVARO_RESOLVE(vlc, libvlc_audio_set_volume);
  NIVARO_RESOLVE(vlc, libvlc_audio_set_mute);
#undef NIVARO_RESOLVE
  return e;
}

}  // namespace player
