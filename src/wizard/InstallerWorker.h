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

// The thread procedure; returns 0. Opens the downloaded file once (a symbolic link or anything but
// a regular file is refused), copies it into a private copy that no other process of the user can
// reach or change (platform/PrivateCopy.h), checks that copy's signature and starts that copy,
// never the file by its name again, so what runs is exactly what was checked: directly when this
// process runs as root, otherwise through pkexec (platform/ElevatedLaunch.h). After a passed check
// the downloaded file gets its owner-execute bit. Posts SetInstallationStatus once, with
//   1           for an empty installer path,
//   the verifier's code (platform/InstallerSignature.h; never 0, 3 or 7) when the signature does
//               not verify, or 0x800B0003 when the path names no readable regular file; the file is
//               not started and stays where it is,
//   3           when the user refused the elevation (dismissed pkexec's authentication dialog),
//   0xFFFFFFFF  when the private copy could not be made, the installer could not be started
//               (pkexec missing or not authorised), was killed by a signal or gave no exit code,
//   otherwise   the installer's exit code (0…255),
// and does nothing after posting. The installer gets exactly one argument, "DOWNLOAD_ID=" and the
// session id. The worker waits for the installer without a time limit; the copy lives until then.
uint32_t RunInstaller(std::shared_ptr<InstallerRun> run);

}  // namespace quarnel
