#include "platform/messages.h"

#include <QCoreApplication>
#include <QThread>

#include "platform/hand_over.h"

namespace platform {

WindowMessage::WindowMessage(unsigned message_, WParam wParam_, LParam lParam_)
    : QEvent(EventType()), message(message_), wParam(wParam_), lParam(lParam_) {}

namespace {

// Qt calls this before any filter or handler sees an event, so the
// hand-over of a message posted from another thread is marked before the
// first read of it (an application event filter reads its type first).
bool AcquireEvent(void** data) {
  HandOverAcquire(data[1]);
  return false;
}

// Registered before main, while there is one thread.
[[maybe_unused]] const bool acquireEventRegistered =
    kMarkHandOvers && QInternal::registerCallback(QInternal::EventNotifyCallback, AcquireEvent);

}  // namespace

QEvent::Type WindowMessage::EventType() {
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

bool DispatchWindowMessage(MessageTarget& target, QEvent* event) {
  HandOverAcquire(event);
  if (event->type() != WindowMessage::EventType()) return false;
  auto* message = static_cast<WindowMessage*>(event);
  message->result = target.WindowProc(message->message, message->wParam, message->lParam);
  return true;
}

bool PostWindowMessage(QObject* target, unsigned message, WParam wParam, LParam lParam) {
  if (!target) return false;
  auto* event = new WindowMessage(message, wParam, lParam);
  HandOverRelease(event);
  QCoreApplication::postEvent(target, event);
  return true;
}

LResult SendWindowMessage(QObject* target, unsigned message, WParam wParam, LParam lParam) {
  if (!target) return 0;
  WindowMessage event(message, wParam, lParam);
  if (target->thread() == QThread::currentThread()) {
    QCoreApplication::sendEvent(target, &event);
  } else {
    // The sender waits on Qt's semaphore, which hands the event over and
    // back again.
    HandOverRelease(&event);
    QMetaObject::invokeMethod(
        target,
        [target, &event] {
          QCoreApplication::sendEvent(target, &event);
          HandOverRelease(&event);
        },
        Qt::BlockingQueuedConnection);
    HandOverAcquire(&event);
  }
  return event.result;
}

}  // namespace platform
