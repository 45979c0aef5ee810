/*
 * Turns the catalog text into entries and answers lookups on them. Parse walks the text line by
 * line: an "[entry]" line checks the previous block with MissingField and opens a new one, and
 * every other line is split at "=" and handed to SetField. SetField stores text fields as given
 * and runs answers and faults through ParseAnswer and ParseFault. Load only reads the file and
 * defers to Parse. Find, At and NumberOf then look entries up by their four codes or by 1-based
 * position, the number used in served installer addresses.
 */
#include "Catalog.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <sstream>

namespace quarnel::devservice {
namespace {

// Strips blanks, tabs and carriage returns from both ends, so files with CRLF line endings parse
// like LF ones; a line of only blanks becomes "".
std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// Accepts only unsigned decimal digits, at most 12 of them, so std::stoull cannot overflow or
// throw; "", "-5" and "1e3" all fail and leave `number` untouched.
bool ParseNumber(const std::string& text, size_t& number) {
    if (text.empty() || text.size() > 12 || !std::all_of(text.begin(), text.end(), [](char c) {
            return std::isdigit(static_cast<unsigned char>(c)) != 0;
        })) {
        return false;
    }
    number = std::stoull(text);
    return true;
}

// Exact, case-sensitive match: "Plain" is not accepted.
std::optional<AnswerKind> ParseAnswer(const std::string& text) {
    static const std::map<std::string, AnswerKind> kinds = {
        {"encrypted", AnswerKind::Encrypted}, {"split", AnswerKind::Split},
        {"plain", AnswerKind::Plain},         {"empty", AnswerKind::Empty},
        {"short", AnswerKind::Short},         {"trailing", AnswerKind::Trailing}};
    const auto found = kinds.find(text);
    return found == kinds.end() ? std::nullopt : std::optional<AnswerKind>(found->second);
}

// Stores `value` under `key` in `entry`; false for an unknown key or a bad value.
bool SetField(CatalogEntry& entry, const std::string& key, const std::string& value,
              std::string& problem) {
    // Text fields take the value as written, even an empty one; a repeated key simply overwrites
    // the earlier value.
    std::map<std::string, std::string*> texts = {{"product", &entry.product},
                                                 {"edition", &entry.edition},
                                                 {"language", &entry.language},
                                                 {"platform", &entry.platform},
                                                 {"name", &entry.name},
                                                 {"installer", &entry.installer},
                                                 {"installer-url", &entry.installerUrl},
                                                 {"page", &entry.page},
                                                 {"report", &entry.report}};
    if (const auto text = texts.find(key); text != texts.end()) {
        *text->second = value;
        return true;
    }
    if (key == "answer") {
        const auto answer = ParseAnswer(value);
        // `problem` is set before the outcome is known; Parse reads it only when false is
        // returned.
        problem = "answer must be encrypted, split, plain, empty, short or trailing";
        entry.answer = answer.value_or(entry.answer);
        return answer.has_value();
    }
    if (key == "info-fault" || key == "download-fault") {
        const auto fault = ParseFault(value);
        problem = "unknown fault \"" + value + "\"";
        (key == "info-fault" ? entry.infoFault : entry.downloadFault) = fault.value_or(Fault{});
        return fault.has_value();
    }
    problem = "unknown key \"" + key + "\"";
    return false;
}

// Returns the name of the first rule the entry breaks, or "" when it is complete. Product and
// edition are not required. The installer file may be left out when installer-url is given;
// otherwise it must be a bare name, because it is joined to the installer folder and placed into
// an address path.
std::string MissingField(const CatalogEntry& entry) {
    const std::pair<const char*, const std::string*> required[] = {
        {"language", &entry.language}, {"platform", &entry.platform}, {"name", &entry.name}};
    for (const auto& [key, value] : required) {
        if (value->empty()) {
            return key;
        }
    }
    if (entry.installer.empty() && entry.installerUrl.empty()) {
        return "installer";
    }
    if (entry.installer.find('/') != std::string::npos || entry.installer == "." ||
        entry.installer == "..") {
        return "installer (a bare file name)";
    }
    return {};
}

}  // namespace

std::optional<Fault> ParseFault(const std::string& text) {
    std::istringstream words(text);
    std::string kind;
    std::string argument;
    // The first word is the kind; the rest of the line, with leading blanks skipped, is its
    // argument. For example "status 503 Busy now" gives kind "status" and argument "503 Busy now".
    words >> kind;
    std::getline(words >> std::ws, argument);
    Fault fault;
    static const std::map<std::string, FaultKind> numbered = {
        {"delay", FaultKind::Delay}, {"cut", FaultKind::Cut}, {"throttle", FaultKind::Throttle}};
    if (const auto found = numbered.find(kind); found != numbered.end()) {
        fault.kind = found->second;
        const bool valid = ParseNumber(argument, fault.number);
        // A throttle of 0 bytes per second is refused along with a missing or non-numeric
        // argument.
        return valid && (fault.kind != FaultKind::Throttle || fault.number > 0)
                   ? std::optional<Fault>(fault)
                   : std::nullopt;
    }
    // These two kinds take no argument, so "never 5" is not a fault.
    if ((kind == "never" || kind == "no-length") && argument.empty()) {
        fault.kind = kind == "never" ? FaultKind::Never : FaultKind::NoLength;
        return fault;
    }
    if (kind == "status") {
        fault.kind = FaultKind::Status;
        // The code is the first word of the argument and the rest is the body: "503 Busy now"
        // gives number 503 and text "Busy now", while "404" alone gives an empty text. Codes
        // outside 100 to 599 are refused.
        const std::string code = argument.substr(0, argument.find(' '));
        fault.text = argument.size() > code.size() ? argument.substr(code.size() + 1) : "";
        const bool valid =
            ParseNumber(code, fault.number) && fault.number >= 100 && fault.number <= 599;
        return valid ? std::optional<Fault>(fault) : std::nullopt;
    }
    if (kind == "redirect" && !argument.empty()) {
        fault.kind = FaultKind::Redirect;
        fault.text = argument;
        return fault;
    }
    return std::nullopt;
}

std::optional<Catalog> Catalog::Parse(const std::string& text, std::string& error) {
    Catalog catalog;
    std::istringstream lines(text);
    std::string line;
    size_t lineNumber = 0;
    auto fail = [&](size_t number, const std::string& problem) {
        error = "catalog line " + std::to_string(number) + ": " + problem;
        return std::nullopt;
    };
    // Line of the most recent "[entry]"; a block missing a field is reported at its header, not at
    // the line where the block ended.
    size_t entryLine = 0;
    // Checks the block that is being closed; with no entries yet there is nothing to check and it
    // returns "".
    auto finishEntry = [&]() {
        const std::string missing =
            catalog.entries_.empty() ? std::string() : MissingField(catalog.entries_.back());
        return missing.empty() ? std::string() : "entry lacks " + missing;
    };
    while (std::getline(lines, line)) {
        ++lineNumber;
        line = Trimmed(line);
        // Only lines whose first non-blank character is "#" are comments; a "#" after a value
        // stays part of the value.
        if (line.empty() || line[0] == '#') {
            continue;
        }
        if (line == "[entry]") {
            if (const std::string problem = finishEntry(); !problem.empty()) {
                return fail(entryLine, problem);
            }
            catalog.entries_.emplace_back();
            entryLine = lineNumber;
            continue;
        }
        const size_t equals = line.find('=');
        if (equals == std::string::npos) {
            return fail(lineNumber, "expected \"key = value\" or \"[entry]\"");
        }
        // Key lines are only valid inside a block.
        if (catalog.entries_.empty()) {
            return fail(lineNumber, "a key before the first \"[entry]\"");
        }
        std::string problem;
        if (!SetField(catalog.entries_.back(), Trimmed(line.substr(0, equals)),
                      Trimmed(line.substr(equals + 1)), problem)) {
            return fail(lineNumber, problem);
        }
    }
    // The last block has no following "[entry]" to close it, so it is checked here.
    if (const std::string problem = finishEntry(); !problem.empty()) {
        return fail(entryLine, problem);
    }
    // A file of only comments and blank lines parses without a line error but is still refused.
    if (catalog.entries_.empty()) {
        error = "catalog holds no entry";
        return std::nullopt;
    }
    return catalog;
}

// Reads the whole file into memory and leaves all checking to Parse, so its messages name catalog
// lines as well.
std::optional<Catalog> Catalog::Load(const std::string& path, std::string& error) {
    std::ifstream file(path);
    if (!file) {
        error = "cannot read the catalog " + path;
        return std::nullopt;
    }
    std::ostringstream text;
    text << file.rdbuf();
    return Parse(text.str(), error);
}

// Returns the first match in file order, so a later entry with the same four codes is reachable
// only through At. Product, edition and language must match exactly; only the platform ignores
// case, so "WIN32" finds "win32".
const CatalogEntry* Catalog::Find(const std::string& product, const std::string& edition,
                                  const std::string& language, const std::string& platform) const {
    for (const CatalogEntry& entry : entries_) {
        if (entry.product == product && entry.edition == edition && entry.language == language &&
            strcasecmp(entry.platform.c_str(), platform.c_str()) == 0) {
            return &entry;
        }
    }
    return nullptr;
}

// Position 0 and any position past the end give null, so a number taken from a request address
// needs no range check first.
const CatalogEntry* Catalog::At(size_t number) const {
    return number >= 1 && number <= entries_.size() ? &entries_[number - 1] : nullptr;
}

// The inverse of At: `entry` must be an element of entries_ (as Find and At return), or the
// pointer difference means nothing.
size_t Catalog::NumberOf(const CatalogEntry& entry) const {
    return static_cast<size_t>(&entry - entries_.data()) + 1;
}

}  // namespace quarnel::devservice
