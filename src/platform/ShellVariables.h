#pragma once

#include <string>

namespace quarnel {

// Reads the system's small configuration files of shell-style assignments (KEY=value, one a line),
// such as /etc/os-release and /etc/default/locale. Safe on any thread.

// The value of the last assignment to `key` in the file at `path`, or "" when the file cannot be
// read or does not assign it. Blanks before the key and at the line's end (a carriage return
// included) are ignored; single or double quotes around the value are removed, and inside double
// quotes a backslash escapes the character after it.
std::string ReadShellVariable(const std::string& path, const std::string& key);

}  // namespace quarnel
