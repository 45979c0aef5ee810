#pragma once

#include <cstdint>
#include <memory>

#include "service/WorkerMessages.h"
#include "text/WideString.h"

namespace quarnel {

// The installer worker: verifies the downloaded installer's signature, starts it with
// administrative rights and the session's identity as its one argument, waits for it without a
// time limit and posts its outcome as SetInstallationStatus.
//
// The dialog fills an InstallerRun and starts `std::thread(RunInstaller, run)`; it does not wait
// for the worker. The run holds everything the worker reads, and shares the sink with the dialog,
// so the worker never reaches into the dialog and a sink that the dialog has disconnected simply
// drops the message.

// The worker's parameter: copies of what it needs, owned by the worker once it runs.
struct InstallerRun {
    WideString installerPath;           // the downloaded file; empty: nothing to start
    WideString sessionId;               // 36 characters, passed as "DOWNLOAD_ID=<sessionId>"
    std::shared_ptr<MessageSink> sink;  // receives exactly one SetInstallationStatus
};

// The thread procedure; returns 0. Posts SetInstallationStatus once, with
//   1           for an empty installer path,
//   the verifier's code (never 0, 3 or 7) when the signature does not verify; the file is not
//               started and stays where it is,
//   3           when the user refused the elevation,
//   0xFFFFFFFF  when the installer could not be started or gave no exit code,
//   otherwise   the installer's exit code,
// and does nothing after posting.
uint32_t RunInstaller(std::shared_ptr<InstallerRun> run);

}  // namespace quarnel
