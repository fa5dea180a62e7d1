#pragma once
// The seam between a player core and the window that owns it. A core asks
// its owner for exactly three things: take a message, answer the question
// about playing without the panorama, and lend the native video surface.
// The player window, the converter window and the preview pane are owners.
#include <QString>

#include "platform/messages.h"

class CVideoControl;
class QWidget;

namespace player {

// Asked before a file is played flat on a machine without OpenGL 2.0.
inline constexpr const char* kFlatPlaybackQuestion =
    "The driver of Video Card does not support OpenGL2.0. Do you want to play as "
    "non-panoramic video?";

class PlayerHost {
 public:
  virtual ~PlayerHost() = default;
  // Queues a message for the owner; callable from any thread (the engine's
  // event threads post through it).
  virtual void PostToOwner(unsigned message, platform::WParam wParam, platform::LParam lParam) = 0;
  // Delivers a message to the owner before returning; window thread only.
  virtual platform::LResult SendToOwner(unsigned message, platform::WParam wParam,
                                        platform::LParam lParam) = 0;
  // kFlatPlaybackQuestion with OK and Cancel; true for OK. Window thread.
  virtual bool AskFlatPlayback() = 0;
  // The surface the engine or the renderer draws into; null while there is
  // none. Window thread.
  virtual CVideoControl* VideoSurface() const = 0;
};

// The usual owner: a window with a video surface among its children. The
// question is asked through the dialog service, owned by the window.
class WindowPlayerHost final : public PlayerHost {
 public:
  WindowPlayerHost(QWidget* owner, CVideoControl* surface) : owner_(owner), surface_(surface) {}

  void PostToOwner(unsigned message, platform::WParam wParam, platform::LParam lParam) override;
  platform::LResult SendToOwner(unsigned message, platform::WParam wParam,
                                platform::LParam lParam) override;
  bool AskFlatPlayback() override;
  CVideoControl* VideoSurface() const override { return surface_; }

 private:
  QWidget* const owner_;
  CVideoControl* const surface_;
};

}  // namespace player
