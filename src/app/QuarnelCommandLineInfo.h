#pragma once

#include "text/WideString.h"

namespace quarnel {

// What one process of the program is asked to do, judged from its arguments.
//
// The application object creates one, feeds it every argument after the program name through
// ParseCommandLine (or ParseParam directly), and then reads Outcome() and the four values.
// The flag "configure" asks for the configure run, which needs all four values; the keys
// "targetFile=", "productId=", "language=" and "platform=" carry them. Anything else is rejected.
class QuarnelCommandLineInfo {
  public:
    enum class Outcome { Rejected, ConfigureRun, WizardRun };

    // Judges one argument. `isFlag` says that it had a leading "-" or "/" (already stripped);
    // `isLast` is accepted for the framework's signature and not used.
    void ParseParam(const char16_t* param, bool isFlag, bool isLast);

    Outcome GetOutcome() const;

    bool isValid = true;
    bool isComplete = true;
    bool configure = false;
    WideString targetFile;
    WideString productId;
    WideString language;
    WideString platform;

  private:
    // Stores the value of a recognised key; false when `param` starts with none of them.
    bool StoreKeyValue(const WideString& param);
};

// The framework's argument loop: decodes each of argv[1..argc-1] with SystemBytesToWide (UTF-8,
// bytes that are not UTF-8 kept so that they go back to the system unchanged), strips one leading
// "-" or "/" (which marks a flag) and hands it to ParseParam in order.
void ParseCommandLine(QuarnelCommandLineInfo& info, int argc, const char* const* argv);

}  // namespace quarnel
