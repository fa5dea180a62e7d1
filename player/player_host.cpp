/*
 * Carries a core's messages and its flat playback question to the window that owns it.
 */
#include "player/player_host.h"

#include <QWidget>

#include "platform/dialog_service.h"

namespace player {

void WindowPlayerHost::PostToOwner(unsigned message, platform::WParam wParam,
                                   platform::LParam lParam) {
  platform::PostWindowMessage(owner_, message, wParam, lParam);
}

// Returns after the owner has handled the message; OpenForPlayback needs this so the old playback
// stops before its objects are replaced.
platform::LResult WindowPlayerHost::SendToOwner(unsigned message, platform::WParam wParam,
                                                platform::LParam lParam) {
  return platform::SendWindowMessage(owner_, message, wParam, lParam);
}

bool WindowPlayerHost::AskFlatPlayback() {
  platform::MessageBoxRequest question{kFlatPlaybackQuestion, QString(),
                                       platform::MessageBoxButtons::OkCancel};
  // Any result other than Ok counts as no.
  return platform::Dialogs().MessageBox(owner_, question) == platform::DialogResult::Ok;
}

}  // namespace player
