#include "platform/SystemInfo.h"

#include <sys/utsname.h>

#include <fstream>

namespace quarnel {
namespace {

// An os-release value: shell quoting removed, backslash escapes resolved.
std::string UnquotedValue(const std::string& value) {
    if (value.empty() || (value.front() != '"' && value.front() != '\'')) {
        return value;
    }
    const char quote = value.front();
    std::string result;
    for (size_t i = 1; i < value.size() && value[i] != quote; ++i) {
        if (value[i] == '\\' && quote == '"' && i + 1 < value.size()) {
            ++i;
        }
        result += value[i];
    }
    return result;
}

}  // namespace

KernelInfo ReadKernelInfo() {
    utsname names{};
    if (uname(&names) != 0) {
        return {};
    }
    return {names.release, names.machine};
}

std::string ReadOsPrettyName(const std::vector<std::string>& files) {
    for (const std::string& path : files) {
        std::ifstream file(path);
        std::string line;
        while (std::getline(file, line)) {
            if (line.rfind("PRETTY_NAME=", 0) == 0) {
                std::string name = UnquotedValue(line.substr(12));
                if (!name.empty()) {
                    return name;
                }
            }
        }
    }
    return {};
}

}  // namespace quarnel
