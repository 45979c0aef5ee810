/*
 * Scans a file line by line for KEY= assignments and overwrites the value on each match, so the
 * last assignment wins. Unquoted then removes one level of quoting from the trimmed text.
 */
#include "platform/ShellVariables.h"

#include <fstream>

namespace quarnel {
namespace {

std::string Unquoted(const std::string& value) {
    if (value.empty() || (value.front() != '"' && value.front() != '\'')) {
        return value;
    }
    const char quote = value.front();
    std::string result;
    // Text after the closing quote is dropped, and an unclosed quote keeps everything to the end;
    // example: "a\"b" gives a"b.
    for (size_t i = 1; i < value.size() && value[i] != quote; ++i) {
        // Single quotes get no escapes, and a backslash with nothing after it is kept as it is.
        if (value[i] == '\\' && quote == '"' && i + 1 < value.size()) {
            ++i;
        }
        result += value[i];
    }
    return result;
}

}  // namespace

std::string ReadShellVariable(const std::string& path, const std::string& key) {
    std::ifstream file(path);
    const std::string assignment = key + "=";
    std::string line;
    std::string value;
    while (std::getline(file, line)) {
        const size_t start = line.find_first_not_of(" \t");
        // Because the = is part of assignment, a longer key such as KEYX= does not match KEY.
        if (start == std::string::npos || line.compare(start, assignment.size(), assignment) != 0) {
            continue;
        }
        const size_t valueStart = start + assignment.size();
        const size_t end = line.find_last_not_of(" \t\r");
        // The case end < valueStart covers KEY= followed only by blanks.
        value = Unquoted(end < valueStart ? "" : line.substr(valueStart, end + 1 - valueStart));
    }
    return value;
}

}  // namespace quarnel
