#pragma once

#include <QEvent>

#include <cstdint>
#include <mutex>

#include "service/WorkerMessages.h"

class QObject;

namespace quarnel {

// The four worker messages as Qt events, and the sink through which workers post them to the
// dialog.

// The event type of `message`: registered with Qt once per process, on first use, and the same
// for the whole process afterwards. Safe on any thread.
QEvent::Type EventTypeOf(WorkerMessage message);

// A worker message on its way to the dialog, with its two values.
class WorkerEvent : public QEvent {
  public:
    WorkerEvent(WorkerMessage message, intptr_t wParam, intptr_t lParam);

    // The message whose type `event` has, when it is a worker event; false otherwise.
    static bool Identify(const QEvent& event, WorkerMessage& message);

    intptr_t wParam() const { return wParam_; }
    intptr_t lParam() const { return lParam_; }

  private:
    intptr_t wParam_;
    intptr_t lParam_;
};

// The dialog's side of the workers' MessageSink: posts each message as a WorkerEvent to the
// receiver (QCoreApplication::postEvent: never blocks, ordered per posting thread). Once
// Disconnect has returned, posted messages are dropped, so a worker that outlives the dialog can
// still post safely. Workers hold the mailbox by shared ownership; PostMessage may be called on
// any thread, Disconnect on the receiver's thread.
class DialogMailbox : public MessageSink {
  public:
    explicit DialogMailbox(QObject* receiver) : receiver_(receiver) {}

    void PostMessage(WorkerMessage message, intptr_t wParam, intptr_t lParam) override;
    void Disconnect();

  private:
    std::mutex mutex_;
    QObject* receiver_;
};

}  // namespace quarnel
