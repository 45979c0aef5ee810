/*
 * Turns SIGINT, SIGTERM and SIGHUP into calls of onClose on the UI thread through a self-pipe. The
 * handler only writes a byte, a QSocketNotifier on the read end wakes the event loop, and Drain
 * empties the pipe. The pipe ends and the saved previous actions are process-wide statics shared
 * by the handler, the constructor and the destructor.
 */
#include "wizard/CloseSignals.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>
#include <array>
#include <cerrno>
#include <csignal>

namespace quarnel {
namespace {

constexpr std::array<int, 3> kCloseSignals = {SIGINT, SIGTERM, SIGHUP};

// The self-pipe: the handler writes one byte per signal, the UI thread reads them.
int pipeEnds[2] = {-1, -1};
struct sigaction previous[kCloseSignals.size()];

extern "C" void NoteCloseSignal(int) {
    // errno is saved and restored so the write cannot change the errno seen by the code the signal
    // interrupted.
    const int savedErrno = errno;
    const char byte = 1;
    // write is async-signal-safe. Because the pipe is nonblocking, a full pipe drops the byte
    // instead of blocking, and the unread bytes already trigger Drain.
    static_cast<void>(::write(pipeEnds[1], &byte, 1));
    errno = savedErrno;
}

}  // namespace

CloseSignals::CloseSignals(std::function<void()> onClose) : onClose_(std::move(onClose)) {
    // On failure no notifier or handler is installed, so notifier_ stays null and the destructor
    // returns at once.
    if (::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) {
        pipeEnds[0] = pipeEnds[1] = -1;
        return;
    }
    notifier_ = new QSocketNotifier(pipeEnds[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { Drain(); });
    struct sigaction action = {};
    action.sa_handler = NoteCloseSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART lets system calls interrupted by these signals resume instead of failing with
    // EINTR.
    action.sa_flags = SA_RESTART;
    for (size_t index = 0; index < kCloseSignals.size(); ++index) {
        sigaction(kCloseSignals[index], &action, &previous[index]);
    }
}

CloseSignals::~CloseSignals() {
    if (notifier_ == nullptr) {
        return;
    }
    // Handlers are restored before the pipe is closed, so a late signal never writes to a closed
    // descriptor.
    for (size_t index = 0; index < kCloseSignals.size(); ++index) {
        sigaction(kCloseSignals[index], &previous[index], nullptr);
    }
    delete notifier_;
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    pipeEnds[0] = pipeEnds[1] = -1;
}

// Signals that arrive before the UI thread looks make one close command.
void CloseSignals::Drain() {
    char bytes[16];
    bool signalled = false;
    // The read end is nonblocking, so the loop ends with -1 once the pipe is empty rather than
    // waiting.
    while (::read(pipeEnds[0], bytes, sizeof bytes) > 0) {
        signalled = true;
    }
    if (signalled) {
        onClose_();
    }
}

}  // namespace quarnel
