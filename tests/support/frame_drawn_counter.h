#pragma once
// Counts the UM_FRAME_DRAWN messages that reach a window (install it as
// the window's event filter).
#include <QEvent>
#include <QObject>

#include "platform/messages.h"
#include "render/video_surface_messages.h"

namespace testing_support {

class FrameDrawnCounter : public QObject {
 public:
  int count = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == platform::WindowMessage::EventType() &&
        static_cast<platform::WindowMessage*>(event)->message == render::UM_FRAME_DRAWN)
      ++count;
    return false;
  }
};

}  // namespace testing_support
