#pragma once

#include <chrono>
#include <thread>

namespace quarnel {

// The stop protocol of a worker record (ProductDetails, DownloadState): a record with the atomic
// byte flags `abortRequested` (written only by the dialog) and `finished` (written only by the
// worker, as its last action) and the thread `worker`. If the worker runs, asks it to stop, waits
// until it has finished and ends the thread. Called on the dialog's thread; it does not process
// messages while it waits. Workers look at `abortRequested` at least about once a second.
template <typename WorkerRecord>
void StopWorker(WorkerRecord& record) {
    if (!record.worker.joinable()) {
        return;
    }
    record.abortRequested = 1;
    while (record.finished == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    record.worker.join();
}

}  // namespace quarnel
