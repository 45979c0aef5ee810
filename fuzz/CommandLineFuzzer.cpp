// The command-line parser on any arguments (the fuzzer's bytes cut at zero bytes). Property: the
// outcome is one of the three, and a configure run has all four values.

#include "FuzzInput.h"
#include "app/QuarnelCommandLineInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace quarnel;
    std::vector<std::string> pieces = fuzzing::PiecesOf(data, size);
    std::vector<const char*> argv = {"quarnel"};
    for (const std::string& piece : pieces) {
        argv.push_back(piece.c_str());
    }
    QuarnelCommandLineInfo info;
    ParseCommandLine(info, static_cast<int>(argv.size()), argv.data());
    const QuarnelCommandLineInfo::Outcome outcome = info.GetOutcome();
    if (outcome == QuarnelCommandLineInfo::Outcome::ConfigureRun) {
        fuzzing::Require(!info.targetFile.IsEmpty() && !info.productId.IsEmpty() &&
                         !info.language.IsEmpty() && !info.platform.IsEmpty());
    }
    return 0;
}
