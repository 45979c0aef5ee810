/*
 * Maps POSIX locale names to Windows language identifiers through ICU's uloc_getLCID, with 1033
 * for anything unmapped. The user's language is read from the environment, and the system's from
 * LANG in the first locale file that sets one.
 */
#include "platform/LanguageInfo.h"

#include <unicode/uloc.h>

#include <cstdlib>

#include "platform/ShellVariables.h"

namespace quarnel {
namespace {

// "de_DE.UTF-8@euro" -> "de_DE": ICU wants the bare language and region.
std::string BareLocaleName(const std::string& localeName) {
    // find_first_of gives npos when neither '.' nor '@' occurs, and substr(0, npos) then keeps the
    // whole name.
    return localeName.substr(0, localeName.find_first_of(".@"));
}

}  // namespace

uint16_t LanguageIdOfLocale(const std::string& localeName) {
    const std::string bare = BareLocaleName(localeName);
    if (bare.empty() || bare == "C" || bare == "POSIX") {
        return kEnglishUnitedStates;
    }
    const uint32_t lcid = uloc_getLCID(bare.c_str());
    // 0 means ICU knows no identifier, and a value above 0xFFFF cannot fit the 16-bit result, so
    // both fall back to 1033.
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
        const std::string lang = ReadShellVariable(path, "LANG");
        if (!lang.empty()) {
            return LanguageIdOfLocale(lang);
        }
    }
    return UserDefaultLanguageId();
}

}  // namespace quarnel
