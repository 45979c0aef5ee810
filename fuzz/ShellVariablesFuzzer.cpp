// The shell-variable reader on any file: the fuzzer's bytes are the file. Property: a value never
// spans lines, and every key the file may assign can be asked for.

#include <unistd.h>

#include <fstream>

#include "FuzzInput.h"
#include "platform/ShellVariables.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace quarnel;
    static const std::string path = "/tmp/quarnel-fuzz-shell-" + std::to_string(::getpid());
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    for (const char* key : {"NAME", "PRETTY_NAME", "LANG", "VERSION_ID", ""}) {
        const std::string value = ReadShellVariable(path, key);
        fuzzing::Require(value.find('\n') == std::string::npos);
    }
    return 0;
}
