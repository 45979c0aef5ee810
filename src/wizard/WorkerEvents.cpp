/*
 * Maps the four worker messages onto Qt custom event types and posts them to the dialog.
 * RegisteredTypes registers one type per message on first use. EventTypeOf looks a type up by
 * message value and Identify searches the table back, so WorkerMessage values must run from 0 to
 * 3. DialogMailbox posts under a mutex, so Disconnect can clear the receiver without racing a post
 * from a worker thread.
 */
#include "wizard/WorkerEvents.h"

#include <QCoreApplication>

#include <array>

namespace quarnel {
namespace {

// Must match the number of WorkerMessage values; EventTypeOf indexes without a check, so a value
// of 4 or more would read past the array.
constexpr size_t kMessageCount = 4;

const std::array<QEvent::Type, kMessageCount>& RegisteredTypes() {
    // A function-local static is initialised once even when several threads call this at the same
    // time, so each message gets exactly one registered type.
    static const std::array<QEvent::Type, kMessageCount> types = [] {
        std::array<QEvent::Type, kMessageCount> registered{};
        for (QEvent::Type& type : registered) {
            type = static_cast<QEvent::Type>(QEvent::registerEventType());
        }
        return registered;
    }();
    return types;
}

}  // namespace

QEvent::Type EventTypeOf(WorkerMessage message) {
    return RegisteredTypes()[static_cast<size_t>(message)];
}

WorkerEvent::WorkerEvent(WorkerMessage message, intptr_t wParam, intptr_t lParam)
    : QEvent(EventTypeOf(message)), wParam_(wParam), lParam_(lParam) {}

bool WorkerEvent::Identify(const QEvent& event, WorkerMessage& message) {
    const auto& types = RegisteredTypes();
    for (size_t index = 0; index < types.size(); ++index) {
        if (event.type() == types[index]) {
            // The position in the table is the message value, the reverse of the lookup in
            // EventTypeOf.
            message = static_cast<WorkerMessage>(index);
            return true;
        }
    }
    return false;
}

void DialogMailbox::PostMessage(WorkerMessage message, intptr_t wParam, intptr_t lParam) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (receiver_ != nullptr) {
        // postEvent takes ownership of the heap event and deletes it after delivery. The lock
        // keeps the receiver from being cleared between the null check and the post.
        QCoreApplication::postEvent(receiver_, new WorkerEvent(message, wParam, lParam));
    }
}

void DialogMailbox::Disconnect() {
    const std::lock_guard<std::mutex> lock(mutex_);
    receiver_ = nullptr;
}

}  // namespace quarnel
