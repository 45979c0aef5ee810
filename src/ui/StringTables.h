#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

#include "text/WideString.h"

namespace quarnel {

// The wizard's five string tables and the lookup of one text in the table of a language.
// The tables are constant data; every function here is safe on any thread and needs no display.

struct StringEntry {
    int id;
    const char16_t* text;
};

// All texts of one language, keyed by a Windows language identifier (1033, 1031, 1034, 1036;
// Japanese under 17, its neutral sub-language).
struct StringTable {
    uint16_t langId;
    const StringEntry* entries;
    size_t count;
};

extern const StringTable kEnglishStringTable;
extern const StringTable kGermanStringTable;
extern const StringTable kSpanishStringTable;
extern const StringTable kFrenchStringTable;
extern const StringTable kJapaneseStringTable;

// The primary language of a language identifier (its low ten bits): 1031 and 3079 are both German.
inline constexpr uint16_t PrimaryLanguageOf(uint16_t langId) {
    return langId & 0x3FF;
}

// The table of `langId`; without a table of its own, the table of the same primary language with
// the neutral sub-language (1041 finds the Japanese table under 17). Null when neither exists.
const StringTable* FindStringTable(uint16_t langId);

// The text of `id` in the table FindStringTable picks; "" when there is no such table or text.
WideString LookUpText(uint16_t langId, int id);

}  // namespace quarnel
