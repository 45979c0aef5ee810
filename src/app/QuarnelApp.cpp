/*
 * Parses the command line into commandLineInfo_ and runs exactly one of three paths: rejection,
 * ConfigureCopy, or the Qt wizard. Each path only sets exitCode, which ExitInstance reports
 * afterwards.
 */
#include "app/QuarnelApp.h"

#include <QApplication>

#include <cstdio>

#include "config/ConfigureCopy.h"
#include "platform/DisplayConnection.h"
#include "wizard/QuarnelDlg.h"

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
            // With argc of 0 there is no argv[0], so the fixed name is used instead.
            exitCode = RunWizard(argc > 0 ? argv[0] : "quarnel");
            break;
    }
    // Everything has already run, so no event loop should follow.
    return false;
}

// Qt gets only the program's name: the wizard's command line belongs to the program, and no
// argument may change how Qt starts.
int32_t QuarnelApp::RunWizard(const char* programName) {
    // Checked before any Qt object exists, so a missing display ends with kNoDisplay instead of Qt
    // startup.
    if (!DisplayReachable()) {
        static_cast<void>(std::fputs(
            "quarnel: no display to show the wizard on (set DISPLAY or WAYLAND_DISPLAY)\n",
            stderr));
        return kNoDisplay;
    }
    // QApplication keeps a reference to argc and argv, so both must outlive it.
    int qtArgc = 1;
    char* qtArgv[] = {const_cast<char*>(programName), nullptr};
    QApplication application(qtArgc, qtArgv);
    QuarnelDlg dialog;
    dialog.DoModal();
    return dialog.exitCode;
}

}  // namespace quarnel
