/*
 * Wraps uname for the kernel release and machine, and walks the os-release candidates in order for
 * a non-empty PRETTY_NAME.
 */
#include "platform/SystemInfo.h"

#include <sys/utsname.h>

#include "platform/ShellVariables.h"

namespace quarnel {
KernelInfo ReadKernelInfo() {
    utsname names{};
    if (uname(&names) != 0) {
        // When uname fails, both fields stay empty.
        return {};
    }
    return {names.release, names.machine};
}

std::string ReadOsPrettyName(const std::vector<std::string>& files) {
    for (const std::string& path : files) {
        std::string name = ReadShellVariable(path, "PRETTY_NAME");
        // An unreadable file and a file without a PRETTY_NAME both give "", so the next candidate
        // is tried.
        if (!name.empty()) {
            return name;
        }
    }
    return {};
}

}  // namespace quarnel
