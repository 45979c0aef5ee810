#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "text/WideString.h"

namespace quarnel {

// One supported UI language.
struct UiLanguage {
    WideString englishName;  // fixed English name
    WideString displayName;  // name in the current UI language; starts equal to englishName
    int nameTextId;          // text id of the display name
    uint16_t langId;         // language identifier of the language's string table
    WideString code;         // two-letter code matched against the embedded language value
};

// The wizard's five UI languages (English, German, Spanish, French, Japanese, in this order), the
// current one, and the lookup of texts in the current language's string table. Owned by the dialog
// and used on its thread only; needs no display.
class LanguageTable {
  public:
    // `nameTextIds` are the text ids of the five display names, in table order. No language is
    // current until the first selection.
    explicit LanguageTable(const std::array<int, 5>& nameTextIds);

    // The first entry whose English or display name equals `name`, ignoring the case of ASCII
    // letters, becomes current; no match leaves the current language. Then the display names are
    // reloaded in the current language.
    void SelectByName(const WideString& name);
    // The first entry whose code equals `code` exactly becomes current; no match leaves the current
    // language. Then the display names are reloaded in the current language.
    void SelectByCode(const WideString& code);

    // The text of `id` in the current language's table; "" when it has none or no language is
    // current.
    WideString LoadText(int id) const;
    // LoadText(id) used as a printf-style format ("%s", "%d", "%%") filled with `arguments`.
    // Arguments beyond the format's conversions are ignored, as printf does; a format that asks
    // for more arguments than given, or of another kind, gives "".
    template <typename... Arguments>
    WideString FormatText(int id, const Arguments&... arguments) const {
        return FormatTextV(id, {FormatArgument(arguments)...});
    }
    WideString FormatTextV(int id, std::vector<FormatArgument> arguments) const;

    // Every entry's display name, in table order.
    std::vector<WideString> DisplayNames() const;
    // The current entry's display name; "" when no language is current.
    WideString CurrentDisplayName() const;
    // The current entry; null until the first successful selection.
    const UiLanguage* Current() const;
    const std::vector<UiLanguage>& Entries() const { return entries_; }

  private:
    void ReloadDisplayNames();

    std::vector<UiLanguage> entries_;
    // Index of the current entry; -1 until the first selection.
    int currentIndex_ = -1;
};

}  // namespace quarnel
