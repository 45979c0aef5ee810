#pragma once

#include <cstdint>
#include <memory>

#include "app/QuarnelCommandLineInfo.h"

namespace quarnel {

// The application object: judges the command line and does exactly one thing with it.
//
// A rejected command line ends with -6 and nothing else happens (nothing written, nothing
// shown). The configure run ends with the result of ConfigureCopy (0 or -5); neither needs a
// display. The wizard run creates the Qt application, runs QuarnelDlg and ends with its exitCode;
// without a display it writes one line to standard error, sends nothing and ends with -2 (the
// details were not obtained). main() creates one object, calls InitInstance once and returns
// ExitInstance's value.
class QuarnelApp {
  public:
    static constexpr int32_t kCommandLineRejected = -6;
    static constexpr int32_t kNoDisplay = -2;

    // Runs the whole program for the arguments of main(). Always false: no event loop follows.
    bool InitInstance(int argc, const char* const* argv);
    // The process exit code.
    int32_t ExitInstance() const { return exitCode; }

    int32_t exitCode = 0;

  private:
    int32_t RunWizard(const char* programName);

    std::unique_ptr<QuarnelCommandLineInfo> commandLineInfo_;
};

}  // namespace quarnel
