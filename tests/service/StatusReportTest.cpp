/*
 * Tests StatusReport, which assembles a DownloadStatusInfo XML document from a session fragment
 * and optional product, download and install fragments, each made by its own Build call. SetUp
 * sets TZ to UTC so the StartTime attributes come out the same on every host. Documents are
 * converted to UTF-8 with Narrow and split into lines for comparison. Send is checked here only
 * for the case without an address.
 */
#include "service/StatusReport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <regex>
#include <sstream>

#include "platform/LanguageInfo.h"
#include "service/OperatingSystem.h"
#include "service/ProductRequest.h"
#include "text/Conversion.h"

namespace quarnel {
namespace {

std::string Narrow(const WideString& text) {
    return WideToNarrow(text, kUtf8);
}

// getline drops each newline, and a final newline adds no empty entry, so a document of n
// newline-terminated lines gives n entries.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    return lines;
}

class StatusReportTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The third argument 1 replaces any TZ already set, and tzset makes the C library read it
        // again.
        setenv("TZ", "UTC", 1);
        tzset();
    }
};

TEST_F(StatusReportTest, SessionIdentityIsARandomVersion4Uuid) {
    const StatusReport first;
    const StatusReport second;
    // Version nibble 4 and variant nibble 8 to b, all in lower-case hex.
    const std::regex uuid("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    EXPECT_TRUE(std::regex_match(Narrow(first.sessionId), uuid)) << Narrow(first.sessionId);
    EXPECT_EQ(first.sessionId, GuidText(first.sessionGuid));
    EXPECT_NE(first.sessionId, second.sessionId);
    // startTime is taken when the report is constructed, within 2 seconds of now.
    EXPECT_LE(std::abs(first.startTime - std::time(nullptr)), 2);
    // GuidText writes the sixteen bytes in array order as lower-case hex, grouped 8-4-4-4-12, with
    // no byte reordering.
    EXPECT_EQ(GuidText({0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xaa, 0xbb,
                        0xcc, 0xdd, 0xee, 0xff}),
              u"00112233-4455-6677-8899-aabbccddeeff");
}

TEST_F(StatusReportTest, WholeSessionDocumentLineByLine) {
    StatusReport report;
    report.startTime = 1700000000;  // 2023-11-14T22:13:20 UTC
    report.BuildSessionData();
    ProductDetails details;
    details.productAndEdition = u"AB::C";
    details.platform = u"win32";
    details.language = u"en";
    details.uiName = u"Tools & More";
    details.resultCode = 0;
    report.BuildProductData(details);
    // The download starts 100 seconds after the session and the install 200 seconds after it; the
    // expected StartTime texts below are those offsets.
    report.BuildDownload(1700000100, 100, 2048, false, true);
    report.BuildInstall(1700000200, false, 7);

    const std::string document = Narrow(report.Document());
    EXPECT_EQ(document.find('\r'), std::string::npos);
    ASSERT_EQ(document.back(), '\n');
    OsVersionInfo version;
    bool is64Bit = false;
    // The OS name is computed and escaped the same way the report does it, so the expectation
    // holds on any host.
    const std::string osName =
        Narrow(EscapeXmlAttribute(DescribeOperatingSystem(version, is64Bit)));
    auto quoted = [](auto value) { return "\"" + std::to_string(value) + "\""; };
    const std::vector<std::string> expected = {
        "<DownloadStatusInfo>",
        "    <SessionData ",
        "        SessionId=\"" + Narrow(report.sessionId) + "\"",
        "        StartTime=\"2023-11-14T22:13:20\"",
        "        OSVersionName=\"" + osName + "\"",
        "        SystemLanguage=" + quoted(SystemDefaultLanguageId()),
        "        UserLanguage=" + quoted(UserDefaultLanguageId()) + ">",
        "        <OSVersion ",
        "            MajorVersion=" + quoted(version.majorVersion),
        "            MinorVersion=" + quoted(version.minorVersion),
        "            ServicePackMajorVersion=\"0\"",
        "            ServicePackMinorVersion=\"0\"",
        "            SuiteMask=\"0\"",
        "            ProductType=\"1\"",
        "            Is64Bit=" + quoted(is64Bit ? 1 : 0) + "/>",
        "    </SessionData>",
        std::string(
            "    <ProductData NameAndEdition=\"AB::C\" Platform=\"win32\" Language=\"en\" ") +
            "UIName=\"Tools &amp; More\" State=\"Ok\"/>",
        std::string(
            "    <Download StartTime=\"2023-11-14T22:15:00\" Duration=\"PT#S\" State=\"Ok\" ") +
            "Percentage=\"100\" Speed=\"2048\"/>",
        std::string(
            "    <Install StartTime=\"2023-11-14T22:16:40\" Duration=\"PT#S\" State=\"Failed\" ") +
            "ErrorCode=\"7\"/>",
        "</DownloadStatusInfo>",
    };
    std::vector<std::string> lines = Lines(document);
    // The session takes 15 lines, the root element 2, and product, download and install one line
    // each: 20 in all.
    ASSERT_EQ(lines.size(), 20u);
    // Durations run up to the moment the fragment was built.
    const std::regex duration("Duration=\"PT[0-9]+S\"");
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(std::regex_replace(lines[i], duration, "Duration=\"PT#S\""), expected[i])
            << "line " << i + 1;
    }
}

TEST_F(StatusReportTest, FragmentsAreOnlyThoseBuilt) {
    StatusReport report;
    // With no fragment built, not even session data, the document is just the root element on two
    // lines.
    EXPECT_EQ(report.Document(), u"<DownloadStatusInfo>\n</DownloadStatusInfo>\n");
    report.BuildInstall(report.startTime, true, 0);
    // The install fragment alone adds exactly one line.
    EXPECT_EQ(Lines(Narrow(report.Document())).size(), 3u);
}

TEST_F(StatusReportTest, StateAttributesOfEachStage) {
    StatusReport report;
    ProductDetails details;
    const std::pair<int32_t, const char*> products[] = {
        {0, " State=\"Ok\"/>"},
        {-1, " State=\"Cancelled\"/>"},
        {23, " State=\"Failed\" ErrorCode=\"23\"/>"},
        {-2, " State=\"Failed\" ErrorCode=\"-2\"/>"},
    };
    // One report is reused and each Build call replaces its fragment, so each check sees only the
    // latest row. Code 0 is Ok, -1 is Cancelled, and any other code, negative ones too, is Failed
    // with its ErrorCode.
    for (const auto& [code, ending] : products) {
        details.resultCode = code;
        report.BuildProductData(details);
        EXPECT_NE(Narrow(report.productDataXml).find(ending), std::string::npos) << code;
    }

    const struct {
        int32_t percent;
        bool aborted;
        bool completed;
        const char* state;
    } downloads[] = {
        {100, false, false, "State=\"Ok\" Percentage=\"100\""},
        {100, true, false, "State=\"Ok\" Percentage=\"100\""},
        {40, true, false, "State=\"Cancelled\" Percentage=\"40\""},
        {40, false, false, "State=\"Failed\" Percentage=\"40\""},
        {0, false, true, "State=\"Ok\" Percentage=\"100\""},  // completed without a length
    };
    // Percentage 100 counts as Ok even when aborted. Below 100, aborted gives Cancelled and not
    // aborted gives Failed. completed forces Ok and Percentage 100 even when the percent is 0.
    for (const auto& d : downloads) {
        report.BuildDownload(report.startTime, d.percent, 7, d.aborted, d.completed);
        EXPECT_NE(Narrow(report.downloadXml).find(d.state), std::string::npos) << d.state;
    }

    const struct {
        bool succeeded;
        int32_t code;
        const char* ending;
    } installs[] = {
        {true, 0, " State=\"Ok\"/>"},
        {false, 3, " State=\"Cancelled\"/>"},
        {false, 7, " State=\"Failed\" ErrorCode=\"7\"/>"},
    };
    // An install that did not succeed is Cancelled for code 3 and Failed with its ErrorCode for
    // any other code, such as 7.
    for (const auto& i : installs) {
        report.BuildInstall(report.startTime, i.succeeded, i.code);
        EXPECT_NE(Narrow(report.installXml).find(i.ending), std::string::npos) << i.code;
    }
}

TEST_F(StatusReportTest, AttributeValuesAreEscaped) {
    EXPECT_EQ(EscapeXmlAttribute(u"Tools & More <\"x\">"),
              u"Tools &amp; More &lt;&quot;x&quot;&gt;");
    // Only &, <, > and the double quote are replaced; apostrophes are left as they are.
    EXPECT_EQ(EscapeXmlAttribute(u"plain 'text'"), u"plain 'text'");
}

TEST_F(StatusReportTest, WithoutAddressNothingIsSent) {
    StatusReport report;
    report.BuildSessionData();
    // reportUrl was never set, so Send returns false without trying to upload.
    EXPECT_FALSE(report.Send());
}

}  // namespace
}  // namespace quarnel
