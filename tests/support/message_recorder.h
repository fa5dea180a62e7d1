#pragma once
// A window that keeps every private message posted or sent to it, for
// tests of the panels that talk to their parent window.
#include <QCoreApplication>
#include <QWidget>
#include <vector>

#include "platform/messages.h"

namespace testing_support {

struct RecordedMessage {
  unsigned message;
  platform::WParam wParam;
  platform::LParam lParam;
  bool operator==(const RecordedMessage&) const = default;
};

class MessageRecorder : public QWidget, public platform::MessageTarget {
 public:
  platform::LResult WindowProc(unsigned message, platform::WParam wParam,
                               platform::LParam lParam) override {
    messages.push_back({message, wParam, lParam});
    return 0;
  }
  // Delivers what was posted (a child's own message turned into one for
  // this window included) and hands it over, leaving the record empty.
  std::vector<RecordedMessage> Take() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents();
    std::vector<RecordedMessage> taken;
    taken.swap(messages);
    return taken;
  }
  std::vector<RecordedMessage> messages;

 protected:
  bool event(QEvent* e) override {
    return platform::DispatchWindowMessage(*this, e) || QWidget::event(e);
  }
};

}  // namespace testing_support
