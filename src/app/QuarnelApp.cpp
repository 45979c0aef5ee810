#include "app/QuarnelApp.h"

#include <cstdio>

#include "config/ConfigureCopy.h"

namespace quarnel {

bool QuarnelApp::InitInstance(int argc, const char* const* argv) {
    commandLineInfo_ = std::make_unique<QuarnelCommandLineInfo>();
    QuarnelCommandLineInfo& info = *commandLineInfo_;
    ParseCommandLine(info, argc, argv);
    switch (info.GetOutcome()) {
        case QuarnelCommandLineInfo::Outcome::Rejected:
            exitCode = kCommandLineRejected;
            break;
        case QuarnelCommandLineInfo::Outcome::ConfigureRun:
            exitCode = ConfigureCopy(info.targetFile, info.productId, info.platform, info.language);
            break;
        case QuarnelCommandLineInfo::Outcome::WizardRun:
            exitCode = RunWizard();
            break;
    }
    return false;
}

int32_t QuarnelApp::RunWizard() {
    static_cast<void>(std::fputs("quarnel: this build has no wizard yet\n", stderr));
    return kWizardUnavailable;
}

}  // namespace quarnel
