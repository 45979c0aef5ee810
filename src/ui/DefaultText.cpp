#include "ui/DefaultText.h"

#include <vector>

#include "platform/LanguageInfo.h"
#include "ui/StringTables.h"

namespace quarnel {
namespace {

// German, Spanish, French and Japanese, as the UI languages name them.
constexpr uint16_t kOtherTableLanguages[] = {1031, 1034, 1036, 1041};

}  // namespace

uint16_t DefaultTableLanguageId(uint16_t userLangId) {
    // Regions differ in identifier (3082 is Spanish with the modern sort), so only the primary
    // language decides.
    const uint16_t primary = PrimaryLanguageOf(userLangId);
    for (const uint16_t tableLanguage : kOtherTableLanguages) {
        if (PrimaryLanguageOf(tableLanguage) == primary) {
            return tableLanguage;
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
