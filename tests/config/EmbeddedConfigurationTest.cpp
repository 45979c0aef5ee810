/*
 * Tests how configuration values are stored in resources and read back. A value is UTF-16
 * little-endian with a two-byte terminator, stored under the configuration type, a name and a
 * language. A lookup under another language or name gives an empty string. The last test stamps a
 * copy of this test program and runs it, so ReadEmbeddedValue is checked against the running file.
 */
#include "config/EmbeddedConfiguration.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/FileSystem.h"
#include "platform/ResourceUpdater.h"
#include "support/TemporaryFolder.h"

namespace quarnel {
namespace {

ResourceMap WithLanguageName(uint16_t language, const ResourceData& data) {
    // A map with a single language entry, stored under the given resource language.
    return {{{kConfigurationResourceType, kLanguageName, language}, data}};
}

TEST(EmbeddedConfigurationTest, ValuesAreStoredWithATerminator) {
    // "de" is 'd',0,'e',0 and then the terminator 0,0; PRD::ED has 7 units, giving 16 bytes; one
    // non-ASCII unit plus terminator gives 4.
    EXPECT_EQ(EncodeEmbeddedValue(u"de"), (ResourceData{'d', 0, 'e', 0, 0, 0}));
    EXPECT_EQ(EncodeEmbeddedValue(u""), (ResourceData{0, 0}));
    EXPECT_EQ(EncodeEmbeddedValue(u"PRD::ED").size(), 16U);
    EXPECT_EQ(EncodeEmbeddedValue(u"\u65E5").size(), 4U);
}

TEST(EmbeddedConfigurationTest, ValueRunsToTheFirstTerminatorOrTheEndOfItsData) {
    const struct {
        ResourceData data;
        const char16_t* value;
    } cases[] = {
        {{'e', 0, 'n', 0, 0, 0}, u"en"}, {{'e', 0, 0, 0, 'n', 0, 0, 0}, u"e"},
        {{'e', 0, 'n', 0}, u"en"},  // terminator missing: the data's end stops the text
        {{'e', 0, 'n'}, u"e"},      // an odd last byte is no code unit
        {{0xE5, 0x65, 0, 0}, u"\u65E5"}, {{}, u""},
    };
    // The text stops at the first terminator or at the end of the data; a trailing odd byte is
    // dropped, and E5 65 reads as the little-endian unit U+65E5.
    for (const auto& c : cases) {
        EXPECT_EQ(EmbeddedValueOf(WithLanguageName(1033, c.data), kLanguageName), c.value);
    }
}

TEST(EmbeddedConfigurationTest, MissingValuesAreEmpty) {
    // Stored under language 1031, the value is not found by a lookup that finds language 1033
    // data.
    const ResourceMap otherLanguage = WithLanguageName(1031, EncodeEmbeddedValue(u"de"));
    EXPECT_EQ(EmbeddedValueOf(otherLanguage, kLanguageName), u"");
    // Data under the language name does not answer a lookup of the platform name.
    EXPECT_EQ(EmbeddedValueOf(WithLanguageName(1033, {'d', 0, 0, 0}), kPlatformName), u"");
    // The test program itself carries no resources.
    EXPECT_EQ(ReadEmbeddedValue(kProductAndEditionName), u"");
}

// The running program reads its own file: a stamped copy of this test program, started with the
// expected value in its environment, finds that value.
TEST(EmbeddedConfigurationTest, TheRunningProgramReadsItsOwnValues) {
    // This branch runs only in the child started below, where the variable holds the two
    // characters to expect.
    if (const char* expected = std::getenv("QUARNEL_EXPECTED_LANGUAGE")) {
        EXPECT_EQ(ReadEmbeddedValue(kLanguageName), std::u16string(expected, expected + 2));
        return;
    }
    testing::TemporaryFolder folder;
    const std::string copy = folder / "stamped";
    // The copy is made executable (0700) so it can be started.
    testing::WriteFile(copy, testing::ReadFile(kOwnExecutable));
    ASSERT_EQ(::chmod(copy.c_str(), 0700), 0);
    {
        ResourceUpdater updater;
        ASSERT_TRUE(updater.Begin(copy));
        const ResourceData value = EncodeEmbeddedValue(u"xy");
        ASSERT_TRUE(updater.Add(kConfigurationResourceType, kLanguageName,
                                kConfigurationResourceLanguage, value.data(), value.size()));
    }
    // The filter limits the child to this test, which then takes the environment branch; its
    // output is discarded and std::system returns 0 only if the child passes.
    const std::string command = "QUARNEL_EXPECTED_LANGUAGE=xy " + copy +
                                " --gtest_filter=EmbeddedConfigurationTest.TheRunningProgram*"
                                " >/dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0);
}

}  // namespace
}  // namespace quarnel
