/*
 * Tests the mapping from POSIX locale names to Windows numeric language identifiers and the two
 * lookups built on it. The user default is read from the locale environment variables, and the
 * system default is read from a list of locale files. The environment fixture unsets every
 * variable the user lookup reads and gives each test process its own scratch folder, so results do
 * not depend on the host's settings.
 */
#include "platform/LanguageInfo.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace quarnel {
namespace {

TEST(LanguageInfoTest, LocaleNamesMapToWindowsIdentifiers) {
    // Codeset and modifier suffixes such as ".UTF-8" or "@euro" must not change the result, and
    // "C", "POSIX", the empty name and an unknown name all get 1033, the same as en_US.
    const std::pair<const char*, uint16_t> cases[] = {
        {"en_US.UTF-8", 1033}, {"de_DE.UTF-8", 1031}, {"es_ES", 3082}, {"fr_FR@euro", 1036},
        {"ja_JP.eucJP", 1041}, {"de_AT", 3079},       {"en_GB", 2057}, {"C", 1033},
        {"POSIX", 1033},       {"C.UTF-8", 1033},     {"", 1033},      {"xx_YY", 1033},
    };
    for (const auto& [name, id] : cases) {
        EXPECT_EQ(LanguageIdOfLocale(name), id) << name;
    }
}

class LanguageEnvironmentTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"})
            unsetenv(variable);
        // The process id in the name keeps test processes that run at once from sharing or
        // removing each other's folder.
        folder_ =
            std::filesystem::temp_directory_path() / ("quarnel-lang-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::string WriteFile(const std::string& name, const std::string& content) {
        const std::filesystem::path path = folder_ / name;
        std::ofstream(path) << content;
        return path.string();
    }

    std::filesystem::path folder_;
};

// LC_ALL outranks LC_MESSAGES, which outranks LANG; an empty LC_ALL counts as unset, so the last
// check falls back to the LC_MESSAGES value 1031.
TEST_F(LanguageEnvironmentTest, UserLanguageFollowsPosixPrecedence) {
    EXPECT_EQ(UserDefaultLanguageId(), 1033);
    setenv("LANG", "fr_FR.UTF-8", 1);
    EXPECT_EQ(UserDefaultLanguageId(), 1036);
    setenv("LC_MESSAGES", "de_DE.UTF-8", 1);
    EXPECT_EQ(UserDefaultLanguageId(), 1031);
    setenv("LC_ALL", "ja_JP.UTF-8", 1);
    EXPECT_EQ(UserDefaultLanguageId(), 1041);
    setenv("LC_ALL", "", 1);
    EXPECT_EQ(UserDefaultLanguageId(), 1031);
}

// Files are tried in order: one with only a LANGUAGE= line is skipped, leading blanks and quotes
// around the value are accepted, a missing file is skipped, and when no file sets LANG the answer
// comes from the LANG variable set here.
TEST_F(LanguageEnvironmentTest, SystemLanguageComesFromTheFirstLocaleFileThatSetsLang) {
    setenv("LANG", "es_ES.UTF-8", 1);
    const std::string noLang = WriteFile("a", "# comment\nLANGUAGE=en\n");
    const std::string german = WriteFile("b", "  LANG=\"de_DE.UTF-8\"\n");
    const std::string french = WriteFile("c", "LANG=fr_FR.UTF-8\n");
    EXPECT_EQ(SystemDefaultLanguageId({noLang, german, french}), 1031);
    EXPECT_EQ(SystemDefaultLanguageId({(folder_ / "missing").string(), french}), 1036);
    EXPECT_EQ(SystemDefaultLanguageId({noLang}), 3082);  // Spanish (Spain), modern sort
}

}  // namespace
}  // namespace quarnel
