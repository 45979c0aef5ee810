#pragma once

#include <cstdint>

#include "text/WideString.h"

namespace quarnel {

// The platform's default text lookup: texts from the string table of the user's own language,
// whatever UI language the dialog shows. The banner's status lines use it. Reads the process
// environment at every call; needs no display.

// The table language for a user whose language identifier is `userLangId`: the table of the same
// primary language (German, Spanish, French or Japanese, whatever the region), else English (1033).
uint16_t DefaultTableLanguageId(uint16_t userLangId);

// The text of `id` from the table of the user's language (UserDefaultLanguageId), used as a format
// without arguments; "" when there is none.
WideString LoadDefaultText(int id);

}  // namespace quarnel
