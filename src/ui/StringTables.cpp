/*
 * Looks up one text for a language. LookUpText asks FindStringTable for a table, which tries the
 * exact identifier and then its primary language, and then scans that table's entries for the id.
 */
#include "ui/StringTables.h"

namespace quarnel {
namespace {

const StringTable* const kAllTables[] = {&kEnglishStringTable, &kGermanStringTable,
                                         &kSpanishStringTable, &kFrenchStringTable,
                                         &kJapaneseStringTable};

// Linear search over the five tables; the first table whose identifier matches wins, and the
// result is null when none does.
const StringTable* TableWithId(uint16_t langId) {
    for (const StringTable* table : kAllTables) {
        if (table->langId == langId) {
            return table;
        }
    }
    return nullptr;
}

}  // namespace

// Example: 3082 has no table of its own, and its low ten bits give 10, which has no table either,
// so the result is null.
const StringTable* FindStringTable(uint16_t langId) {
    const StringTable* table = TableWithId(langId);
    // The neutral sub-language is 0, so the primary language alone names the neutral table.
    return table != nullptr ? table : TableWithId(PrimaryLanguageOf(langId));
}

WideString LookUpText(uint16_t langId, int id) {
    const StringTable* table = FindStringTable(langId);
    if (table == nullptr) {
        return WideString();
    }
    // The first entry with a matching id wins; a missing id gives an empty string, just as a
    // missing table does.
    for (size_t index = 0; index < table->count; ++index) {
        if (table->entries[index].id == id) {
            return WideString(table->entries[index].text);
        }
    }
    return WideString();
}

}  // namespace quarnel
