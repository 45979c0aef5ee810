/*
 * Tests QuarnelCommandLineInfo by running argument lists through ParseCommandLine and checking the
 * outcome and the stored values. The cases show that configure is accepted with a leading / or -
 * in any case and at any position. A configure run needs all four keyed values non-empty, while
 * keyed values without configure still give a wizard run. An unknown switch, a bare key or the
 * restart switch rejects the line. ParseParam is also called directly with absent arguments.
 */
#include "app/QuarnelCommandLineInfo.h"

#include <gtest/gtest.h>

#include <vector>

namespace quarnel {
namespace {

using Outcome = QuarnelCommandLineInfo::Outcome;

QuarnelCommandLineInfo Parse(std::vector<const char*> arguments) {
    // ParseCommandLine receives a program name first, as in a real argv, so each case lists only
    // real arguments.
    arguments.insert(arguments.begin(), "quarnel");
    QuarnelCommandLineInfo info;
    ParseCommandLine(info, static_cast<int>(arguments.size()), arguments.data());
    return info;
}

TEST(CommandLineTest, Outcomes) {
    struct Case {
        std::vector<const char*> arguments;
        Outcome expected;
    };
    // The empty list is a plain wizard run; empty strings and a lone "-" are ignored, while
    // "--configure" and "configure" without a marker are rejected.
    const Case cases[] = {
        {{}, Outcome::WizardRun},
        {{"configure"}, Outcome::Rejected},
        {{"/CONFIGURE", "targetFile=a", "productId=TD::Z", "language=en", "platform=win32"},
         Outcome::ConfigureRun},
        {{"targetFile=a", "productId=TD::Z", "language=en", "platform=win32", "-Configure"},
         Outcome::ConfigureRun},
        {{"platform=win32", "/configure", "language=en", "TARGETFILE=a", "PRODUCTID=TD::Z"},
         Outcome::ConfigureRun},
        {{"/configure", "targetFile=a", "productId=TD::Z", "language=en"}, Outcome::Rejected},
        {{"/configure", "targetFile=a", "productId=TD::Z", "language=en", "platform="},
         Outcome::Rejected},
        {{"/targetFile=x"}, Outcome::Rejected},
        {{"productId=TD::Z", "platform=win32"}, Outcome::WizardRun},
        {{"/RestartByRestartManager"}, Outcome::Rejected},
        {{"RestartByRestartManager"}, Outcome::Rejected},
        {{"", "-", ""}, Outcome::WizardRun},
        {{"/configure", "targetFile=\"\"", "productId=TD::Z", "language=en", "platform=win32"},
         Outcome::ConfigureRun},
        // The last value counts: an empty repetition makes the configure run incomplete...
        {{"/configure", "targetFile=a", "productId=TD::Z", "language=en", "platform=win32",
          "language="},
         Outcome::Rejected},
        // ...and an unrecognised argument stays fatal whatever follows.
        {{"/bogus", "/configure", "targetFile=a", "productId=P", "language=en", "platform=p"},
         Outcome::Rejected},
        {{"targetFile"}, Outcome::Rejected},
        {{"--configure"}, Outcome::Rejected},
    };
    for (const Case& c : cases) {
        // The case index in the message is the element's position in the array.
        EXPECT_EQ(Parse(c.arguments).GetOutcome(), c.expected) << "case #" << (&c - cases);
    }
}

TEST(CommandLineTest, ValuesKeepTheirCaseAndTheLastRepetition) {
    // Keys match in any case, values keep theirs, the last "language" wins, and an empty argument
    // is skipped.
    const QuarnelCommandLineInfo info =
        Parse({"TARGETFILE=C:\\X.exe", "productid=TD::Z", "language=DE", "language=Fr",
               "Platform=Win32", "", "/configure"});
    EXPECT_EQ(info.GetOutcome(), Outcome::ConfigureRun);
    EXPECT_EQ(info.targetFile, u"C:\\X.exe");
    EXPECT_EQ(info.productId, u"TD::Z");
    EXPECT_EQ(info.language, u"Fr");
    EXPECT_EQ(info.platform, u"Win32");
}

TEST(CommandLineTest, OnlyTheTargetFileLosesItsQuotes) {
    struct Case {
        const char* argument;
        std::u16string targetFile;
    };
    // Only one outer pair of quotes is removed, so "\"\"\"a b\"\"" gives a b and "\"\"" stays as
    // two quote characters. Non-ASCII UTF-8 survives the conversion.
    const Case cases[] = {{"targetFile=\"/out/setup.exe\"", u"/out/setup.exe"},
                          {"targetFile=\"\"\"a b\"\"", u"a b"},
                          {"targetFile=\"\"", u"\"\""},
                          {"targetFile=", u""},
                          {"targetFile=/\u00e9t\u00e9/s.exe", u"/\u00e9t\u00e9/s.exe"}};
    for (const Case& c : cases) {
        EXPECT_EQ(Parse({c.argument}).targetFile, c.targetFile) << c.argument;
    }
    // Quotes around any other value are kept.
    EXPECT_EQ(Parse({"productId=\"TD\""}).productId, u"\"TD\"");
}

TEST(CommandLineTest, ParseParamIgnoresAbsentArguments) {
    QuarnelCommandLineInfo info;
    // A configure switch alone leaves the run incomplete.
    info.ParseParam(u"configure", true, false);
    ASSERT_FALSE(info.isComplete);
    // Neither a null nor an empty argument makes the info invalid or completes the run.
    info.ParseParam(nullptr, false, false);
    info.ParseParam(u"", true, true);
    EXPECT_TRUE(info.isValid);
    EXPECT_FALSE(info.isComplete);
}

}  // namespace
}  // namespace quarnel
