/*
 * Holds the five UI languages, which one is current, and the lookup of texts through LookUpText
 * with the current entry's langId. Selecting by name or code moves the current index and then
 * reloads every display name through LoadText, so DisplayNames follows the newly current language.
 * FormatTextV loads a text the same way and trims surplus arguments to the format's conversion
 * count before formatting.
 */
#include "ui/LanguageTable.h"

#include "ui/StringTables.h"

namespace quarnel {
namespace {

struct FixedLanguage {
    const char16_t* englishName;
    uint16_t langId;
    const char16_t* code;
};

// Row i pairs with nameTextIds[i] in the constructor, so the caller's five ids must follow this
// order.
constexpr FixedLanguage kFixedLanguages[] = {
    {u"English", 1033, u"en"}, {u"German", 1031, u"de"},   {u"Spanish", 1034, u"es"},
    {u"French", 1036, u"fr"},  {u"Japanese", 1041, u"ja"},
};

// The number of "%s" and "%d" conversions in `format`; "%%" is a literal percent sign.
size_t ConversionCount(const WideString& format) {
    size_t count = 0;
    // The bound keeps format[index + 1] in range, so a lone '%' at the end is not counted: "100%"
    // gives 0, "%s of %d" gives 2.
    for (size_t index = 0; index + 1 < format.size(); ++index) {
        if (format[index] == u'%') {
            count += format[index + 1] == u'%' ? 0 : 1;
            // Skips the character after '%', so "%%s" counts 0: the pair is a literal percent and
            // the 's' is plain text.
            ++index;
        }
    }
    return count;
}

}  // namespace

LanguageTable::LanguageTable(const std::array<int, 5>& nameTextIds) {
    entries_.reserve(nameTextIds.size());
    for (size_t index = 0; index < nameTextIds.size(); ++index) {
        const FixedLanguage& fixed = kFixedLanguages[index];
        entries_.push_back(UiLanguage{WideString(fixed.englishName), WideString(fixed.englishName),
                                      nameTextIds[index], fixed.langId, WideString(fixed.code)});
    }
}

void LanguageTable::SelectByName(const WideString& name) {
    for (size_t index = 0; index < entries_.size(); ++index) {
        const UiLanguage& entry = entries_[index];
        // Matching the display name too accepts a name taken back from DisplayNames, which after a
        // selection is in the current language.
        if (entry.englishName.Equals(name.c_str(), false) ||
            entry.displayName.Equals(name.c_str(), false)) {
            currentIndex_ = static_cast<int>(index);
            break;
        }
    }
    ReloadDisplayNames();
}

void LanguageTable::SelectByCode(const WideString& code) {
    for (size_t index = 0; index < entries_.size(); ++index) {
        if (entries_[index].code == code) {
            currentIndex_ = static_cast<int>(index);
            break;
        }
    }
    ReloadDisplayNames();
}

const UiLanguage* LanguageTable::Current() const {
    // -1 is the only negative value ever stored; selection stores only indexes below
    // entries_.size().
    return currentIndex_ < 0 ? nullptr : &entries_[static_cast<size_t>(currentIndex_)];
}

WideString LanguageTable::LoadText(int id) const {
    const UiLanguage* current = Current();
    return current == nullptr ? WideString() : LookUpText(current->langId, id);
}

WideString LanguageTable::FormatTextV(int id, std::vector<FormatArgument> arguments) const {
    const WideString format = LoadText(id);
    // Only a surplus is cut: "%s of %d" with three arguments keeps the first two, while a format
    // without conversions keeps none.
    if (arguments.size() > ConversionCount(format)) {
        arguments.resize(ConversionCount(format), FormatArgument(u""));
    }
    WideString result;
    result.FormatV(format.c_str(), arguments);
    return result;
}

std::vector<WideString> LanguageTable::DisplayNames() const {
    std::vector<WideString> names;
    names.reserve(entries_.size());
    for (const UiLanguage& entry : entries_) {
        names.push_back(entry.displayName);
    }
    return names;
}

WideString LanguageTable::CurrentDisplayName() const {
    const UiLanguage* current = Current();
    return current == nullptr ? WideString() : current->displayName;
}

// Without a current language there is no table to load the names from, so they stay as they are.
void LanguageTable::ReloadDisplayNames() {
    if (Current() == nullptr) {
        return;
    }
    for (UiLanguage& entry : entries_) {
        entry.displayName = LoadText(entry.nameTextId);
    }
}

}  // namespace quarnel
