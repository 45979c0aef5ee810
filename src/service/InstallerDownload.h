#pragma once

#include <curl/curl.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

#include "service/StopWorker.h"
#include "service/WorkerMessages.h"
#include "text/WideString.h"

namespace quarnel {

// The installer download: a worker thread that writes the installer file named by the product
// details' URL into the Downloads folder, reporting progress and its result through callbacks that
// run on the worker and only post or store.
//
// The dialog owns the DownloadState and a DownloadJob that outlives the worker. It sets the state
// (flags and values 0, `startTime` now, `installerPath` planned) and starts the worker with
// `state.worker = std::thread(DownloadInstaller, &job)`; it reads the results after
// SetDownloadStatus arrives or after StopWorker.

// The dialog's record of the download.
struct DownloadState {
    std::atomic<uint8_t> abortRequested{0};  // written by the dialog only
    std::atomic<uint8_t> finished{0};        // written by the worker only, as its last action
    std::thread worker;
    int64_t startTime = 0;     // seconds since 1970, when the dialog started the download
    int32_t lastPercent = 0;   // last percentage received
    int32_t lastSpeed = 0;     // last speed above 0 received, KiB per second
    WideString installerPath;  // planned target; after the download, the file actually written
    int32_t result = -1;       // the transfer's result, stored by MakeDownloadJob's finish callback

    DownloadState() = default;
    DownloadState(const DownloadState&) = delete;
    DownloadState& operator=(const DownloadState&) = delete;
    ~DownloadState() { StopWorker(*this); }
};

// The worker's parameter.
struct DownloadJob {
    DownloadState* state = nullptr;
    WideString url;         // copy of the installer URL
    WideString targetPath;  // copy of the planned path; replaced by the numbered name when used
    std::function<void(int32_t percent, int32_t speed)> onProgress;
    std::function<void(const WideString& path, int32_t result)> onFinished;
    int64_t transferStart = 0;   // seconds since 1970, set once the file is open
    bool statusRefused = false;  // the response was not a 2xx answer: nothing was written
};

// Results given to onFinished besides libcurl's codes (0 success, 42 stopped, 23 write error,
// 22 a status outside 200-299, ...).
inline constexpr int32_t kDownloadNotStarted = -1;  // no file could be opened, or no handle
inline constexpr int kNumberedNameTries = 99;

// A job for `url` whose target is the state's planned `installerPath` (set it first) and whose
// callbacks post SetPosOnProgressBar and SetDownloadStatus to `sink`; its finish callback first
// stores the written path in `state.installerPath` and the result in `state.result`.
DownloadJob MakeDownloadJob(DownloadState& state, const WideString& url, MessageSink& sink);

// The thread procedure; returns 0.
uint32_t DownloadInstaller(DownloadJob* job);

// libcurl's write callback with the open FILE as its data: buffered binary writes of the items.
size_t WriteInstallerData(char* data, size_t size, size_t count, void* file);

// libcurl's header callback with the job as its data: notes the status of each response head and
// refuses the body of one whose status is outside 200-299.
size_t CheckDownloadStatus(char* data, size_t size, size_t count, void* job);

// libcurl's transfer-information callback with the job as its data: reports the percentage and
// the average speed since the transfer started; -1 stops the transfer once abortRequested is set.
int ReportDownloadProgress(void* job, curl_off_t expected, curl_off_t received, curl_off_t,
                           curl_off_t);

}  // namespace quarnel
