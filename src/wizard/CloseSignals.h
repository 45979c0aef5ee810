#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

namespace quarnel {

// SIGINT, SIGTERM and SIGHUP (Ctrl-C in a terminal, the desktop session ending) as the window's
// close command: while an object of this class exists, each such signal calls `onClose` on the
// thread that made the object, from its event loop, never inside the signal handler.
//
// One object at a time per process; make and destroy it on the UI thread. Destroying it restores
// the signals' previous handling.
class CloseSignals : public QObject {
  public:
    explicit CloseSignals(std::function<void()> onClose);
    ~CloseSignals() override;

    CloseSignals(const CloseSignals&) = delete;
    CloseSignals& operator=(const CloseSignals&) = delete;

  private:
    void Drain();

    std::function<void()> onClose_;
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace quarnel
