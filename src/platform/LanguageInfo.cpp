#include "platform/LanguageInfo.h"

#include <unicode/uloc.h>

#include <cstdlib>
#include <fstream>

namespace quarnel {
namespace {

// "de_DE.UTF-8@euro" -> "de_DE": ICU wants the bare language and region.
std::string BareLocaleName(const std::string& localeName) {
    return localeName.substr(0, localeName.find_first_of(".@"));
}

std::string Unquoted(std::string value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

// The value of LANG in a locale file, or "" when the file is missing or does not set it.
std::string LangOfFile(const std::string& path) {
    std::ifstream file(path);
    std::string line;
    std::string lang;
    while (std::getline(file, line)) {
        const size_t start = line.find_first_not_of(" \t");
        if (start != std::string::npos && line.compare(start, 5, "LANG=") == 0) {
            lang = Unquoted(line.substr(start + 5, line.find_last_not_of(" \t\r") - start - 4));
        }
    }
    return lang;
}

}  // namespace

uint16_t LanguageIdOfLocale(const std::string& localeName) {
    const std::string bare = BareLocaleName(localeName);
    if (bare.empty() || bare == "C" || bare == "POSIX") {
        return kEnglishUnitedStates;
    }
    const uint32_t lcid = uloc_getLCID(bare.c_str());
    return (lcid == 0 || lcid > 0xFFFF) ? kEnglishUnitedStates : static_cast<uint16_t>(lcid);
}

uint16_t UserDefaultLanguageId() {
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') {
            return LanguageIdOfLocale(value);
        }
    }
    return kEnglishUnitedStates;
}

uint16_t SystemDefaultLanguageId(const std::vector<std::string>& localeFiles) {
    for (const std::string& path : localeFiles) {
        const std::string lang = LangOfFile(path);
        if (!lang.empty()) {
            return LanguageIdOfLocale(lang);
        }
    }
    return UserDefaultLanguageId();
}

}  // namespace quarnel
