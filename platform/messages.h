#pragma once
// Private window messages: (message, wParam, lParam) with the numbers the
// windows agree on, posted or sent to a QObject that implements
// MessageTarget. A window routes them in one WindowProc, so each window's
// message table reads straight off its code.
#include <QEvent>
#include <QObject>
#include <cstdint>

namespace platform {

using WParam = std::uintptr_t;
using LParam = std::intptr_t;
using LResult = std::intptr_t;

constexpr unsigned kWmUser = 1024;

class WindowMessage : public QEvent {
 public:
  WindowMessage(unsigned message, WParam wParam, LParam lParam);
  static QEvent::Type EventType();

  unsigned message;
  WParam wParam;
  LParam lParam;
  LResult result = 0;
};

// A window (or any QObject) that handles private messages. Its event()
// override forwards WindowMessage events with DispatchWindowMessage().
class MessageTarget {
 public:
  virtual ~MessageTarget() = default;
  virtual LResult WindowProc(unsigned message, WParam wParam, LParam lParam) = 0;
};

// Call from event(): handles a WindowMessage and returns true, else false.
bool DispatchWindowMessage(MessageTarget& target, QEvent* event);

// Queued delivery on the target's thread; callable from any thread.
// Returns false when there is no target.
bool PostWindowMessage(QObject* target, unsigned message, WParam wParam, LParam lParam);

// Synchronous delivery: a direct call on the target's own thread, a blocking
// hand-over to it from any other thread. Returns WindowProc's result, or 0
// when there is no target.
LResult SendWindowMessage(QObject* target, unsigned message, WParam wParam, LParam lParam);

// A message whose lParam points at a Payload of the sender's, valid only
// while a send lasts. The sender packs and the handler unpacks through the
// message itself, so neither casts an integer to a pointer and both agree
// on the type. It converts to its number, for WindowProc's case labels.
template <typename Payload>
struct PointerMessage {
  unsigned id;

  constexpr operator unsigned() const { return id; }
  LParam Pack(const Payload* payload) const { return reinterpret_cast<LParam>(payload); }
  // Null when lParam is 0.
  const Payload* Unpack(LParam lParam) const { return reinterpret_cast<const Payload*>(lParam); }
};

template <typename Payload>
LResult SendWindowMessage(QObject* target, PointerMessage<Payload> message, const Payload& payload,
                          WParam wParam = 0) {
  return SendWindowMessage(target, message.id, wParam, message.Pack(&payload));
}

}  // namespace platform
