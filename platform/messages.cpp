#include "platform/messages.h"

#include <QCoreApplication>
#include <QThread>

namespace platform {

WindowMessage::WindowMessage(unsigned message_, WParam wParam_, LParam lParam_)
    : QEvent(EventType()), message(message_), wParam(wParam_), lParam(lParam_) {}

QEvent::Type WindowMessage::EventType() {
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

bool DispatchWindowMessage(MessageTarget& target, QEvent* event) {
  if (event->type() != WindowMessage::EventType()) return false;
  auto* message = static_cast<WindowMessage*>(event);
  message->result = target.WindowProc(message->message, message->wParam, message->lParam);
  return true;
}

bool PostWindowMessage(QObject* target, unsigned message, WParam wParam, LParam lParam) {
  if (!target) return false;
  QCoreApplication::postEvent(target, new WindowMessage(message, wParam, lParam));
  return true;
}

LResult SendWindowMessage(QObject* target, unsigned message, WParam wParam, LParam lParam) {
  if (!target) return 0;
  WindowMessage event(message, wParam, lParam);
  if (target->thread() == QThread::currentThread()) {
    QCoreApplication::sendEvent(target, &event);
  } else {
    QMetaObject::invokeMethod(
        target, [target, &event] { QCoreApplication::sendEvent(target, &event); },
        Qt::BlockingQueuedConnection);
  }
  return event.result;
}

}  // namespace platform
