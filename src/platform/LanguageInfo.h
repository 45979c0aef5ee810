#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quarnel {

// The user's and the system's default languages as Windows language identifiers (1033 for English
// (United States), 1031 for German (Germany), ...), which the status report carries and the text
// lookup keys its tables by. The locale names come from the environment and the system's locale
// file and are mapped through ICU. Safe on any thread.

inline constexpr uint16_t kEnglishUnitedStates = 1033;

// The identifier of a POSIX locale name such as "de_DE.UTF-8" or "ja_JP@modifier"; the code set and
// modifier are ignored. "C", "POSIX", an empty or an unknown name give 1033.
uint16_t LanguageIdOfLocale(const std::string& localeName);

// The locale of the process's messages: the first non-empty of LC_ALL, LC_MESSAGES and LANG.
uint16_t UserDefaultLanguageId();

// LANG of the first readable file among `localeFiles` (shell-style KEY=value lines, value
// optionally quoted); the user's default when none names one.
uint16_t SystemDefaultLanguageId(const std::vector<std::string>& localeFiles = {
                                     "/etc/default/locale", "/etc/locale.conf"});

}  // namespace quarnel
