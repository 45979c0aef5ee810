#pragma once

#include <cstdint>
#include <memory>

#include "app/QuarnelCommandLineInfo.h"

namespace quarnel {

// The application object: judges the command line and does exactly one thing with it.
//
// A rejected command line ends with -6 and nothing else happens (nothing written, nothing
// shown). The configure run ends with the result of ConfigureCopy (0 or -5). Neither needs a
// display. main() creates one object, calls InitInstance once and returns ExitInstance's value.
class QuarnelApp {
  public:
    static constexpr int32_t kCommandLineRejected = -6;
    // Until the wizard is part of the build, a wizard run ends with this code (the product was
    // not installed) after one line on standard error.
    static constexpr int32_t kWizardUnavailable = -4;

    // Runs the whole program for the arguments of main(). Always false: no event loop follows.
    bool InitInstance(int argc, const char* const* argv);
    // The process exit code.
    int32_t ExitInstance() const { return exitCode; }

    int32_t exitCode = 0;

  private:
    int32_t RunWizard();

    std::unique_ptr<QuarnelCommandLineInfo> commandLineInfo_;
};

}  // namespace quarnel
