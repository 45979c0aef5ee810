/*
 * Builds the status report's XML. The constructor fixes a random version-4 session GUID, its text
 * and the start time. Each Build method replaces one fragment from data passed in by the dialog.
 * Document joins the SessionData, ProductData, Download and Install fragments in that fixed order
 * inside DownloadStatusInfo; a fragment not yet built is empty and adds nothing. Every attribute
 * value passes through EscapeXmlAttribute.
 */
#include "service/StatusReport.h"

#include <openssl/rand.h>

#include <ctime>
#include <random>

#include "platform/LanguageInfo.h"
#include "service/OperatingSystem.h"
#include "service/ProductRequest.h"
#include "text/Conversion.h"

namespace quarnel {
namespace {

// Prefers OpenSSL's RAND_bytes and falls back to random_device, taking the low eight bits of each
// draw. The version and variant bits are then forced; for example, byte 6 of 0xA7 becomes 0x47.
std::array<uint8_t, 16> NewRandomGuid() {
    std::array<uint8_t, 16> guid{};
    if (RAND_bytes(guid.data(), static_cast<int>(guid.size())) != 1) {
        std::random_device device;
        for (uint8_t& byte : guid) {
            byte = static_cast<uint8_t>(device());
        }
    }
    guid[6] = static_cast<uint8_t>((guid[6] & 0x0F) | 0x40);  // version 4
    guid[8] = static_cast<uint8_t>((guid[8] & 0x3F) | 0x80);  // RFC 4122 variant
    return guid;
}

// Local time in ISO 8601 form without a zone, such as "2001-02-03T04:05:06". The result is an
// empty string when conversion or formatting fails.
WideString LocalTime(int64_t seconds) {
    const time_t time = static_cast<time_t>(seconds);
    tm local{};
    char text[40] = {};
    if (localtime_r(&time, &local) == nullptr ||
        std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local) == 0) {
        text[0] = '\0';
    }
    return Utf8ToWide(text);
}

// Whole seconds from `start` to now as an ISO 8601 duration; a start 75 seconds ago gives "PT75S".
WideString Duration(int64_t start) {
    WideString text;
    text.Format(u"PT%dS", static_cast<int32_t>(std::time(nullptr) - start));
    return text;
}

WideString Number(int32_t number) {
    WideString text;
    text.AssignNumber(number);
    return text;
}

// One attribute line of the SessionData fragment: indentation, name="value", ending, LF.
WideString AttributeLine(int indentation, const char16_t* name, const WideString& value,
                         const char16_t* ending = u"") {
    // For example, indentation 8 with name SessionId gives eight blanks, SessionId="…" and a line
    // feed. An ending of ">" or "/>" closes the element on that same line.
    WideString line(static_cast<size_t>(indentation), u' ');
    line.Append(name);
    line.Append(u"=\"");
    line.Append(EscapeXmlAttribute(value));
    line.Append(u"\"");
    line.Append(ending);
    line.Append(u"\n");
    return line;
}

// A blank and name="value", as the single-line fragments write their attributes.
void AppendAttribute(WideString& fragment, const char16_t* name, const WideString& value) {
    fragment.Append(u" ");
    fragment.Append(name);
    fragment.Append(u"=\"");
    fragment.Append(EscapeXmlAttribute(value));
    fragment.Append(u"\"");
}

}  // namespace

// Hyphens go before bytes 4, 6, 8 and 10, giving groups of 4, 2, 2, 2 and 6 bytes. The result is
// 32 digits plus 4 hyphens, which is 36 characters.
WideString GuidText(const std::array<uint8_t, 16>& guid) {
    static const char16_t digits[] = u"0123456789abcdef";
    WideString text;
    for (size_t i = 0; i < guid.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            text.push_back(u'-');
        }
        text.push_back(digits[guid[i] >> 4]);
        text.push_back(digits[guid[i] & 0x0F]);
    }
    return text;
}

// Apostrophes pass through unchanged. This is enough here because every attribute is written in
// double quotes.
WideString EscapeXmlAttribute(const WideString& value) {
    WideString escaped;
    for (const char16_t unit : value) {
        switch (unit) {
            case u'&':
                escaped.Append(u"&amp;");
                break;
            case u'<':
                escaped.Append(u"&lt;");
                break;
            case u'>':
                escaped.Append(u"&gt;");
                break;
            case u'"':
                escaped.Append(u"&quot;");
                break;
            default:
                escaped.push_back(unit);
        }
    }
    return escaped;
}

// sessionId is built from sessionGuid, which works because sessionGuid is declared before
// sessionId and is therefore initialised first.
StatusReport::StatusReport()
    : sessionGuid(NewRandomGuid()),
      sessionId(GuidText(sessionGuid)),
      startTime(std::time(nullptr)) {}

// The operating system and languages are queried each time this is called, so the fragment
// reflects the moment of the call.
void StatusReport::BuildSessionData() {
    OsVersionInfo version;
    bool is64Bit = false;
    const WideString osName = DescribeOperatingSystem(version, is64Bit);
    // The version fields are unsigned, so they are cast to int32 for Number.
    auto number = [](uint32_t value) { return Number(static_cast<int32_t>(value)); };
    WideString xml(u"    <SessionData \n");
    xml.Append(AttributeLine(8, u"SessionId", sessionId));
    xml.Append(AttributeLine(8, u"StartTime", LocalTime(startTime)));
    xml.Append(AttributeLine(8, u"OSVersionName", osName));
    xml.Append(AttributeLine(8, u"SystemLanguage", Number(SystemDefaultLanguageId())));
    // The ">" ending closes the SessionData start tag, so OSVersion becomes its child.
    xml.Append(AttributeLine(8, u"UserLanguage", Number(UserDefaultLanguageId()), u">"));
    xml.Append(u"        <OSVersion \n");
    xml.Append(AttributeLine(12, u"MajorVersion", number(version.majorVersion)));
    xml.Append(AttributeLine(12, u"MinorVersion", number(version.minorVersion)));
    xml.Append(AttributeLine(12, u"ServicePackMajorVersion", number(version.servicePackMajor)));
    xml.Append(AttributeLine(12, u"ServicePackMinorVersion", number(version.servicePackMinor)));
    xml.Append(AttributeLine(12, u"SuiteMask", number(version.suiteMask)));
    xml.Append(AttributeLine(12, u"ProductType", number(version.productType)));
    xml.Append(AttributeLine(12, u"Is64Bit", Number(is64Bit ? 1 : 0), u"/>"));
    xml.Append(u"    </SessionData>\n");
    sessionDataXml = xml;
}

void StatusReport::BuildProductData(const ProductDetails& details) {
    WideString xml(u"    <ProductData");
    AppendAttribute(xml, u"NameAndEdition", details.productAndEdition);
    AppendAttribute(xml, u"Platform", details.platform);
    AppendAttribute(xml, u"Language", details.language);
    AppendAttribute(xml, u"UIName", details.uiName);
    // resultCode 0 reports Ok even when an empty body left no details. A request that was never
    // performed (-2) reports Failed with ErrorCode -2.
    if (details.resultCode == 0) {
        AppendAttribute(xml, u"State", u"Ok");
    } else if (details.resultCode == kRequestStopped) {
        AppendAttribute(xml, u"State", u"Cancelled");
    } else {
        AppendAttribute(xml, u"State", u"Failed");
        AppendAttribute(xml, u"ErrorCode", Number(details.resultCode));
    }
    xml.Append(u"/>\n");
    productDataXml = xml;
}

void StatusReport::BuildDownload(int64_t downloadStart, int32_t lastPercent, int32_t lastSpeed,
                                 bool abortRequested, bool completed) {
    // Example: lastPercent 40 with abortRequested gives Cancelled; the same without an abort gives
    // Failed. A completed transfer gives Ok at 100.
    const int32_t percent = completed ? 100 : lastPercent;
    WideString xml(u"    <Download");
    AppendAttribute(xml, u"StartTime", LocalTime(downloadStart));
    AppendAttribute(xml, u"Duration", Duration(downloadStart));
    AppendAttribute(xml, u"State",
                    percent >= 100 ? u"Ok" : (abortRequested ? u"Cancelled" : u"Failed"));
    AppendAttribute(xml, u"Percentage", Number(percent));
    AppendAttribute(xml, u"Speed", Number(lastSpeed));
    xml.Append(u"/>\n");
    downloadXml = xml;
}

void StatusReport::BuildInstall(int64_t installerStart, bool succeeded, int32_t exitCode) {
    // Exit code 3 counts as Cancelled only when the installer did not succeed.
    constexpr int32_t kInstallerCancelled = 3;
    WideString xml(u"    <Install");
    AppendAttribute(xml, u"StartTime", LocalTime(installerStart));
    AppendAttribute(xml, u"Duration", Duration(installerStart));
    if (succeeded) {
        AppendAttribute(xml, u"State", u"Ok");
    } else if (exitCode == kInstallerCancelled) {
        AppendAttribute(xml, u"State", u"Cancelled");
    } else {
        AppendAttribute(xml, u"State", u"Failed");
        AppendAttribute(xml, u"ErrorCode", Number(exitCode));
    }
    xml.Append(u"/>\n");
    installXml = xml;
}

WideString StatusReport::Document() const {
    WideString document(u"<DownloadStatusInfo>\n");
    for (const WideString* fragment :
         {&sessionDataXml, &productDataXml, &downloadXml, &installXml}) {
        document.Append(*fragment);
    }
    document.Append(u"</DownloadStatusInfo>\n");
    return document;
}

}  // namespace quarnel
