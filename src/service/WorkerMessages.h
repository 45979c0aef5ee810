#pragma once

#include <cstdint>

namespace quarnel {

// The messages that workers post to the wizard dialog, and the one thing a worker may do with the
// dialog: post such a message. The dialog implements the sink by posting an event to itself
// (thread-safe, ordered per sender); tests implement it with a queue. A sink's PostMessage is
// called on worker threads and must neither block nor touch the dialog's state.

enum class WorkerMessage {
    InitializeProductDetails,  // wParam: details received (0 or 1); lParam: 0
    SetPosOnProgressBar,       // wParam: percentage; lParam: speed in KiB per second
    SetDownloadStatus,         // wParam: the download's result; lParam: 0
    SetInstallationStatus,     // wParam: the installer's exit code; lParam: 0
};

class MessageSink {
  public:
    virtual ~MessageSink() = default;
    virtual void PostMessage(WorkerMessage message, intptr_t wParam, intptr_t lParam) = 0;
};

}  // namespace quarnel
