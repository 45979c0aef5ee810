#include "wizard/InstallerWorker.h"

#include <string>

#include "platform/ElevatedLaunch.h"
#include "platform/InstallerSignature.h"
#include "platform/PrivateCopy.h"
#include "platform/RegularFile.h"
#include "platform/ScopedFd.h"
#include "text/Conversion.h"
#include "wizard/InstallerWorkerOptions.h"

namespace quarnel {
namespace {

constexpr uint32_t kNoInstaller = 1;
constexpr char kArgumentPrefix[] = "DOWNLOAD_ID=";

// The folder of `path`: where the private copy is made, on the downloaded file's own file system
// (so the kernel can share its blocks where the file system allows).
std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Verifies and starts the installer at `path`; the code to post. The file is opened once and
// copied; the copy is what is checked and what runs, so a file rewritten or replaced meanwhile
// changes nothing. A file that cannot be opened as a regular file fails the check as an
// unreadable one does.
uint32_t VerifyAndLaunch(const std::string& path, const std::string& argument,
                         const InstallerWorkerOptions& options) {
    ScopedFd downloaded(OpenRegularFile(path));
    if (downloaded.get() < 0) {
        return kTrustSubjectFormUnknown;
    }
    PrivateCopy copy;
    if (!copy.Make(downloaded.get(), FolderOf(path))) {
        return kLaunchFailed;
    }
    const uint32_t verification = options.trustAnchorsPem ? VerifyInstallerSignatureWithAnchors(
                                                                copy.fd(), *options.trustAnchorsPem)
                                                          : VerifyInstallerSignatureFd(copy.fd());
    if (verification != kInstallerSignatureOk) {
        return verification;
    }
    // The user may start the verified download again by hand; a failure here changes nothing.
    static_cast<void>(AddOwnerExecute(downloaded.get()));
    downloaded.Reset();
    if (options.afterVerification) {
        options.afterVerification();
    }
    return RunElevated(copy.fd(), argument, options.route);
}

uint32_t InstallerCode(const InstallerRun& run, const InstallerWorkerOptions& options) {
    if (run.installerPath.empty()) {
        return kNoInstaller;
    }
    return VerifyAndLaunch(WideToNarrow(run.installerPath, kUtf8),
                           kArgumentPrefix + WideToNarrow(run.sessionId, kUtf8), options);
}

}  // namespace

uint32_t RunInstallerWith(std::shared_ptr<InstallerRun> run,
                          const InstallerWorkerOptions& options) {
    const uint32_t code = InstallerCode(*run, options);
    if (run->sink) {
        run->sink->PostMessage(WorkerMessage::SetInstallationStatus, static_cast<intptr_t>(code),
                               0);
    }
    return 0;
}

uint32_t RunInstaller(std::shared_ptr<InstallerRun> run) {
    return RunInstallerWith(std::move(run), InstallerWorkerOptions{});
}

}  // namespace quarnel
