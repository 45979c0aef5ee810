#include "ui/DefaultText.h"

#include <vector>

#include "platform/LanguageInfo.h"
#include "ui/StringTables.h"

namespace quarnel {
namespace {

constexpr uint16_t kPrimaryLanguageMask = 0x3FF;

}  // namespace

uint16_t DefaultTableLanguageId(uint16_t userLangId) {
    // Regions differ in identifier (3082 is Spanish with the modern sort), so only the primary
    // language decides.
    const uint16_t primary = userLangId & kPrimaryLanguageMask;
    for (const StringTable* table : {&kGermanStringTable, &kSpanishStringTable,
                                     &kFrenchStringTable, &kJapaneseStringTable}) {
        if ((table->langId & kPrimaryLanguageMask) == primary) {
            return table->langId;
        }
    }
    return kEnglishUnitedStates;
}

WideString LoadDefaultText(int id) {
    const WideString format = LookUpText(DefaultTableLanguageId(UserDefaultLanguageId()), id);
    WideString result;
    result.FormatV(format.c_str(), {});
    return result;
}

}  // namespace quarnel
