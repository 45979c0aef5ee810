#include "wizard/InstallerWorker.h"

namespace quarnel {

// Until the elevated launch is built, no installer is started: an empty path gives 1 and any
// other path 0xFFFFFFFF, the code of an installer that did not start.
uint32_t RunInstaller(std::shared_ptr<InstallerRun> run) {
    const uint32_t code = run->installerPath.IsEmpty() ? 1 : 0xFFFFFFFF;
    run->sink->PostMessage(WorkerMessage::SetInstallationStatus, code, 0);
    return 0;
}

}  // namespace quarnel
