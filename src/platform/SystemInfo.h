#pragma once

#include <string>
#include <vector>

namespace quarnel {

// What the running system says about itself, for the status report's operating-system
// description: the kernel's release and machine names (uname) and the distribution's display
// name (os-release). Safe on any thread.

struct KernelInfo {
    std::string release;  // such as "6.1.0-13-amd64"; empty when uname fails
    std::string machine;  // such as "x86_64" or "aarch64"
};

KernelInfo ReadKernelInfo();

// PRETTY_NAME of the first readable os-release file among `files`, unquoted; empty when none
// names one.
std::string ReadOsPrettyName(const std::vector<std::string>& files = {"/etc/os-release",
                                                                      "/usr/lib/os-release"});

}  // namespace quarnel
