/*
 * DownloadInstaller runs on the worker thread: it creates a libcurl easy handle and opens the
 * target, falling back to numbered names. TransferInto then wires the three callbacks to the job
 * and the FILE and performs the transfer. The header callback can refuse a non-2xx response, the
 * progress callback polls abortRequested to stop, and the write callback appends data to the file.
 * Afterwards onFinished reports the path actually opened and the result, and finished is set last.
 */
#include "service/InstallerDownload.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <string_view>

#include "config/FilePath.h"
#include "service/Transfer.h"
#include "text/Conversion.h"

namespace quarnel {
namespace {

std::FILE* OpenForWriting(const WideString& path) {
    // The path is converted to the system's byte encoding for fopen, and "wb" truncates an
    // existing file.
    return std::fopen(WideToSystemBytes(path).c_str(), "wb");
}

// Opens `targetPath`, or else the first of its numbered names that opens, which then replaces
// it. Null when none opens; a path without a file name gets no numbered names.
std::FILE* OpenTarget(WideString& targetPath) {
    if (std::FILE* file = OpenForWriting(targetPath)) {
        return file;
    }
    const FilePath planned(targetPath);
    if (planned.fileName().IsEmpty()) {
        return nullptr;
    }
    const WideString folder = planned.directory().ToString(true);
    // Example: for setup.exe the candidates run from setup(1).exe to setup(99).exe in the same
    // folder.
    for (int32_t number = 1; number <= kNumberedNameTries; ++number) {
        WideString name;
        name.Format(u"%s(%d).%s", planned.stem(), number, planned.extension());
        WideString candidate = folder;
        candidate.Append(name);
        if (std::FILE* file = OpenForWriting(candidate)) {
            // targetPath is an in/out parameter, so the job's path shows the numbered name that
            // was opened.
            targetPath = candidate;
            return file;
        }
    }
    return nullptr;
}

// Runs the transfer into the open `file` and closes it; the transfer's result.
int32_t TransferInto(CURL* handle, DownloadJob& job, std::FILE* file) {
    // transferStart is the base for the average speed that ReportDownloadProgress computes.
    job.transferStart = std::time(nullptr);
    const std::string url = WideToNarrow(job.url, kUtf8);
    // errorText outlives curl_easy_perform because the handle is cleaned up in this function.
    char errorText[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, WriteInstallerData);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, file);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, ReportDownloadProgress);
    // A NOPROGRESS value of 0 is needed for libcurl to call the transfer-information callback at
    // all.
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &job);
    curl_easy_setopt(handle, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, CheckDownloadStatus);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, &job);
    RestrictToVerifiedHttps(handle);
    CURLcode result = curl_easy_perform(handle);
    // The handle is released here, so no caller may use it after TransferInto.
    curl_easy_cleanup(handle);
    // A refused head makes the header callback return 0, which libcurl reports as a write error;
    // this replaces that code with CURLE_HTTP_RETURNED_ERROR (22).
    if (job.statusRefused) {
        result = CURLE_HTTP_RETURNED_ERROR;
    }
    // Bytes still in the file's buffer that cannot be written are a failed write, too.
    if (std::fclose(file) != 0 && result == CURLE_OK) {
        result = CURLE_WRITE_ERROR;
    }
    return static_cast<int32_t>(result);
}

}  // namespace

DownloadJob MakeDownloadJob(DownloadState& state, const WideString& url, MessageSink& sink) {
    DownloadJob job;
    job.state = &state;
    job.url = url;
    job.targetPath = state.installerPath;
    // sink is captured by reference, so it must outlive the job's callbacks.
    job.onProgress = [&sink](int32_t percent, int32_t speed) {
        sink.PostMessage(WorkerMessage::SetPosOnProgressBar, percent, speed);
    };
    // state and sink are captured by reference and written from the worker thread.
    job.onFinished = [&state, &sink](const WideString& path, int32_t result) {
        state.installerPath = path;
        state.result = result;
        sink.PostMessage(WorkerMessage::SetDownloadStatus, result, 0);
    };
    return job;
}

uint32_t DownloadInstaller(DownloadJob* job) {
    int32_t result = kDownloadNotStarted;
    if (CURL* handle = curl_easy_init()) {
        // Without a file, the handle is released here because TransferInto, which would otherwise
        // clean it up, never runs.
        if (std::FILE* file = OpenTarget(job->targetPath)) {
            result = TransferInto(handle, *job, file);
        } else {
            curl_easy_cleanup(handle);
        }
    }
    // onFinished runs on every path, kDownloadNotStarted included.
    job->onFinished(job->targetPath, result);
    // Setting finished after onFinished puts the stored path and result in place before the flag
    // is seen.
    job->state->finished = 1;
    return 0;
}

size_t WriteInstallerData(char* data, size_t size, size_t count, void* file) {
    // libcurl passes a size of 1, so the item count from fwrite equals the bytes written, and any
    // shortfall stops the transfer with a write error.
    return std::fwrite(data, size, count, static_cast<std::FILE*>(file));
}

size_t CheckDownloadStatus(char* data, size_t size, size_t count, void* jobData) {
    auto* job = static_cast<DownloadJob*>(jobData);
    const size_t length = size * count;
    constexpr std::string_view kStatusLineStart = "HTTP/";
    // Only lines starting with HTTP/ are examined, and all other header lines pass through
    // unchanged.
    if (std::string_view(data, length).substr(0, kStatusLineStart.size()) == kStatusLineStart) {
        const std::string line(data, length);
        const size_t blank = line.find(' ');
        // Example: "HTTP/1.1 302 Found" gives 302, which is refused; a line without a space gives
        // 0, which is refused as well.
        const long status =
            blank == std::string::npos ? 0 : std::strtol(&line[blank + 1], nullptr, 10);
        // An interim 1xx head is followed by the real one; anything but 2xx is not the installer.
        const bool interim = status >= 100 && status <= 199;
        const bool success = status >= 200 && status <= 299;
        if (!interim && !success) {
            job->statusRefused = true;
            return 0;
        }
    }
    return length;
}

int ReportDownloadProgress(void* jobData, curl_off_t expected, curl_off_t received, curl_off_t,
                           curl_off_t) {
    auto* job = static_cast<DownloadJob*>(jobData);
    const int64_t elapsed = std::time(nullptr) - job->transferStart;
    double speed = 0;
    if (elapsed > 0 && received > 0) {
        // The speed is in KiB per second; example: 2097152 bytes after 4 seconds gives 512.
        speed = static_cast<double>(received) / (static_cast<double>(elapsed) * 1024.0);
    }
    // The abort flag is checked on every call, even while the size is still unknown.
    if (job->state->abortRequested != 0) {
        return -1;
    }
    // When the expected size is unknown or zero, no percentage is reported, which also avoids
    // dividing by zero.
    if (expected <= 0) {
        return 0;
    }
    const double percent = static_cast<double>(received) * 100.0 / static_cast<double>(expected);
    // The casts truncate toward zero, so 99.9 percent is reported as 99.
    job->onProgress(static_cast<int32_t>(percent), static_cast<int32_t>(speed));
    return 0;
}

}  // namespace quarnel
