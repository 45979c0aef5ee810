#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ElevatedLaunch.h"
#include "wizard/InstallerWorker.h"

namespace quarnel {

// RunInstaller with its choices open, for tests and benchmarks; the product calls RunInstaller,
// which is RunInstallerWith(run, {}).

struct InstallerWorkerOptions {
    // How the verified installer is started (Automatic: directly as root, else through pkexec).
    ElevationRoute route = ElevationRoute::Automatic;
    // PEM certificates the signature must chain to instead of the compiled-in anchors; tests sign
    // their installers with a root of their own.
    std::optional<std::string> trustAnchorsPem;
    // Called on the worker thread after the private copy passed the signature check and before it
    // is started; a test uses it to rewrite the downloaded file in that moment.
    std::function<void()> afterVerification;
};

// Everything RunInstaller does, with `options`; returns 0 and posts the same one message.
uint32_t RunInstallerWith(std::shared_ptr<InstallerRun> run, const InstallerWorkerOptions& options);

}  // namespace quarnel
