/*
 * Tests the language table, which picks the dialog's language from an embedded code or a name,
 * looks up and formats texts, and lists display names; it also tests the string tables behind it
 * and the default texts that follow the user's locale. MakeTable lists five language ids in a
 * fixed order. Most tests select English by name before applying a code, so a code that matches
 * nothing leaves English current. The LC_ALL tests change the process environment and unset it at
 * the end, so the locale does not carry into later tests.
 */
#include "ui/LanguageTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "ui/DefaultText.h"
#include "ui/StringTables.h"
#include "ui/TextIds.h"

namespace quarnel {
namespace {

using Names = std::vector<WideString>;

// The order of these ids is the order of DisplayNames, and every expected names vector in this
// file follows it.
LanguageTable MakeTable() {
    return LanguageTable(
        {TextId::kEnglish, TextId::kGerman, TextId::kSpanish, TextId::kFrench, TextId::kJapanese});
}

// The dialog's choice: English first, then the embedded code.
LanguageTable TableForCode(const WideString& code) {
    LanguageTable table = MakeTable();
    // Selecting English first gives SelectByCode a fallback: the "DE", "it", empty and "en" cases
    // expect English because a code with no exact match leaves the current language as it was.
    table.SelectByName(WideString(u"English"));
    table.SelectByCode(code);
    return table;
}

// One expected outcome per embedded code: the formatted title, both button texts, all five display
// names in the selected language, and the current language's own name.
struct CodeCase {
    const char16_t* code;
    const char16_t* title;
    const char16_t* finish;
    const char16_t* cancel;
    Names names;
    const char16_t* current;
};

// The display names when English is current or no language is selected yet, in MakeTable's order.
const Names kEnglishNames = {u"English", u"German", u"Spanish", u"French", u"Japanese"};

const CodeCase kCodeCases[] = {
    {u"de",
     u"Kalvex-Produkt-Download und Installation",
     u"Fertig stellen",
     u"Abbrechen",
     {u"Englisch", u"Deutsch", u"Spanisch", u"Französisch", u"Japanisch"},
     u"Deutsch"},
    {u"ja",
     u"Kalvex 製品のダウンロードとインストール",
     u"完了",
     u"キャンセル",
     {u"英語", u"ドイツ語", u"スペイン語", u"フランス語", u"日本語"},
     u"日本語"},
    {u"es",
     u"Descargar e instalar productos de Kalvex",
     u"Finalizar",
     u"Cancelar",
     {u"Inglés", u"Alemán", u"Español", u"Francés", u"Japonés"},
     u"Español"},
    {u"fr",
     u"Téléchargement et installation du produit Kalvex",
     u"Terminer",
     u"Annuler",
     {u"Anglais", u"Allemand", u"Espagnol", u"Français", u"Japonais"},
     u"Français"},
    // Codes match exactly: another case, an unsupported language or nothing keeps English.
    {u"DE", u"Kalvex product download and install", u"Finish", u"Cancel", kEnglishNames,
     u"English"},
    {u"it", u"Kalvex product download and install", u"Finish", u"Cancel", kEnglishNames,
     u"English"},
    {u"", u"Kalvex product download and install", u"Finish", u"Cancel", kEnglishNames, u"English"},
    {u"en", u"Kalvex product download and install", u"Finish", u"Cancel", kEnglishNames,
     u"English"},
};

TEST(LanguageTableTest, EmbeddedCodeChoosesTheCurrentLanguage) {
    for (const CodeCase& c : kCodeCases) {
        // The element offset identifies the failing case, for example 4 for "DE".
        SCOPED_TRACE(&c - kCodeCases);
        const LanguageTable table = TableForCode(WideString(c.code));
        // The title goes through FormatText with no argument and the buttons through LoadText, so
        // both paths are checked for each language.
        EXPECT_EQ(table.FormatText(TextId::kDialogTitle), WideString(c.title));
        EXPECT_EQ(table.LoadText(TextId::kFinishButton), WideString(c.finish));
        EXPECT_EQ(table.LoadText(TextId::kCancelButton), WideString(c.cancel));
        EXPECT_EQ(table.DisplayNames(), c.names);
        EXPECT_EQ(table.CurrentDisplayName(), WideString(c.current));
    }
}

TEST(LanguageTableTest, JapaneseIsFoundThroughItsNeutralTable) {
    const LanguageTable table = TableForCode(WideString(u"ja"));
    // ASSERT stops the test before a null Current() or table would be dereferenced.
    ASSERT_NE(table.Current(), nullptr);
    // The selected entry keeps langId 1041, but the table FindStringTable returns for 1041 carries
    // langId 17, so the lookup reaches a table stored under a different id than the one asked for.
    EXPECT_EQ(table.Current()->langId, 1041);
    ASSERT_NE(FindStringTable(1041), nullptr);
    EXPECT_EQ(FindStringTable(1041)->langId, 17);
    // Another region of a language with a table of its own finds nothing.
    EXPECT_EQ(FindStringTable(2057), nullptr);
    // When no table is found, LookUpText returns an empty string rather than failing.
    EXPECT_EQ(LookUpText(2057, TextId::kFinishButton), WideString());
}

TEST(LanguageTableTest, SelectByNameMatchesEnglishOrDisplayNameIgnoringCase) {
    LanguageTable table = MakeTable();
    // Before any SelectBy call there is no current language, so texts come back empty while
    // display names fall back to the English list.
    EXPECT_EQ(table.LoadText(TextId::kFinishButton), WideString()) << "no language yet";
    EXPECT_EQ(table.DisplayNames(), kEnglishNames);

    // Matching ignores case: "FRENCH" finds the entry by its English name.
    table.SelectByName(WideString(u"FRENCH"));
    EXPECT_EQ(table.CurrentDisplayName(), WideString(u"Français"));
    // The selector lists display names in the current language.
    table.SelectByName(WideString(u"allemand"));
    // With French current, "allemand" matches German's French display name.
    EXPECT_EQ(table.CurrentDisplayName(), WideString(u"Deutsch"));
    // An unknown name leaves the previous selection in place.
    table.SelectByName(WideString(u"Klingon"));
    EXPECT_EQ(table.CurrentDisplayName(), WideString(u"Deutsch"));
}

TEST(LanguageTableTest, FormatTextIgnoresSurplusArgumentsAndMissingTexts) {
    const LanguageTable table = TableForCode(WideString(u"en"));
    // The message area always passes the product name, though no message has a conversion.
    EXPECT_EQ(table.FormatText(TextId::kDetailsNotRetrieved, WideString(u"Product")),
              WideString(u"We are sorry. The neccessary information could not be retrieved from "
                         u"the Kalvex download center."));
    // An id that no table holds gives an empty string from both FormatText and LoadText, even when
    // an argument is passed.
    EXPECT_EQ(table.FormatText(4711, WideString(u"Product")), WideString());
    EXPECT_EQ(table.LoadText(4711), WideString());
}

TEST(StringTablesTest, EveryTableHoldsEveryTextAndClosingNotesHaveThreeParagraphs) {
    for (const StringTable* table :
         {&kEnglishStringTable, &kGermanStringTable, &kSpanishStringTable, &kFrenchStringTable,
          &kJapaneseStringTable}) {
        SCOPED_TRACE(table->langId);
        // Walks every id from kEnglish to kClosingNoteWithoutTerm in each table; each text must be
        // present and contain no '%', so no text carries a format conversion.
        for (int id = TextId::kEnglish; id <= TextId::kClosingNoteWithoutTerm; ++id) {
            const WideString text = LookUpText(table->langId, id);
            EXPECT_FALSE(text.IsEmpty()) << id;
            EXPECT_EQ(text.find(u'%'), WideString::npos) << id;
        }
        for (int id : {TextId::kClosingNoteWithTerm, TextId::kClosingNoteWithoutTerm}) {
            const WideString note = LookUpText(table->langId, id);
            // These three checks pin the layout to paragraphs separated by single blank lines, as
            // in "a\n\nb\n\nc": splitting on "\n" with empty pieces left out gives 3, there is no
            // triple newline, and there are 4 newlines.
            const std::vector<WideString> paragraphs = note.Split(WideString(u"\n"), true);
            EXPECT_EQ(paragraphs.size(), 3u) << id;
            EXPECT_EQ(note.find(u"\n\n\n"), WideString::npos) << id;
            EXPECT_EQ(std::count(note.begin(), note.end(), u'\n'), 4) << id;
        }
        // Only the with-term note mentions 30.
        EXPECT_NE(LookUpText(table->langId, TextId::kClosingNoteWithTerm).find(u"30"),
                  WideString::npos);
        EXPECT_EQ(LookUpText(table->langId, TextId::kClosingNoteWithoutTerm).find(u"30"),
                  WideString::npos);
    }
}

TEST(DefaultTextTest, TableFollowsTheUsersPrimaryLanguage) {
    // Pairs of the user's language id and the expected table id. Ids that share a table map to the
    // same value, for example 2057 to 1033 and 3082 to 1034, while 1049 and 1040 fall back to
    // 1033.
    const std::pair<uint16_t, uint16_t> cases[] = {
        {1033, 1033}, {2057, 1033}, {1031, 1031}, {2055, 1031}, {1034, 1034}, {3082, 1034},
        {2058, 1034}, {1036, 1036}, {3084, 1036}, {1041, 1041}, {1049, 1033}, {1040, 1033},
    };
    for (const auto& [user, table] : cases) {
        EXPECT_EQ(DefaultTableLanguageId(user), table) << user;
    }
}

// The banner's texts follow the user's locale, not the dialog's language.
TEST(DefaultTextTest, LoadsFromTheUsersLocale) {
    const struct {
        const char* locale;
        const char16_t* contacting;
    } cases[] = {
        {"en_US.UTF-8", u"Contacting Kalvex download center..."},
        {"C", u"Contacting Kalvex download center..."},
        {"ru_RU.UTF-8", u"Contacting Kalvex download center..."},
        {"de_AT.UTF-8", u"Kalvex Download Center wird kontaktiert..."},
        {"es_ES.UTF-8", u"Contactando con el centro de descargas de Kalvex..."},
        {"fr_CA.UTF-8", u"Contacter le centre de téléchargement Kalvex..."},
        {"ja_JP.UTF-8", u"Kalvex ダウンロードセンターに連絡中"},
    };
    for (const auto& c : cases) {
        // LC_ALL overrides the other locale variables, so it alone decides which text
        // LoadDefaultText returns; "C" and "ru_RU" both get the English text.
        setenv("LC_ALL", c.locale, 1);
        EXPECT_EQ(LoadDefaultText(TextId::kContactingService), WideString(c.contacting))
            << c.locale;
    }
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    // An unknown id gives an empty string even under a supported locale.
    EXPECT_EQ(LoadDefaultText(4711), WideString());
    unsetenv("LC_ALL");
}

TEST(DefaultTextTest, FrenchDialogForAnEnglishUserKeepsEnglishBanner) {
    setenv("LC_ALL", "en_US.UTF-8", 1);
    // The dialog is French while the locale is English: LanguageTable texts follow the code, and
    // LoadDefaultText follows LC_ALL.
    const LanguageTable table = TableForCode(WideString(u"fr"));
    EXPECT_EQ(table.LoadText(TextId::kFinishButton), WideString(u"Terminer"));
    EXPECT_EQ(table.LoadText(TextId::kCancelButton), WideString(u"Annuler"));
    EXPECT_EQ(LoadDefaultText(TextId::kContactingService),
              WideString(u"Contacting Kalvex download center..."));
    EXPECT_EQ(LoadDefaultText(TextId::kDownloadStarted), WideString(u"Download started..."));
    unsetenv("LC_ALL");
}

}  // namespace
}  // namespace quarnel
