#pragma once

#include <sys/stat.h>

#include <string>

#include "support/TemporaryFolder.h"

namespace quarnel::testing {

// Writes a /bin/sh script with `body` after its "#!" line to `path` and makes it runnable by its
// owner only. Returns `path`.
inline std::string WriteShellScript(const std::string& path, const std::string& body) {
    WriteFile(path, "#!/bin/sh\n" + body + "\n");
    ::chmod(path.c_str(), 0700);
    return path;
}

// The text of a file without its final line end ("" when the file is missing).
inline std::string TextOf(const std::string& path) {
    const std::vector<uint8_t> bytes = ReadFile(path);
    std::string text(bytes.begin(), bytes.end());
    if (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    return text;
}

}  // namespace quarnel::testing
