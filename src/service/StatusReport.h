#pragma once

#include <array>
#include <cstdint>

#include "text/WideString.h"

namespace quarnel {

struct ProductDetails;

// The status report of one wizard session: its identity and start time, and one XML fragment per
// stage, built by the dialog when the stage ends. Send joins them into the DownloadStatusInfo
// document, encrypts it with the session key and posts it to the service's report address.
//
// Owned by the dialog; every member function runs on the dialog's thread, and reads a worker's
// record only after that worker's message or after StopWorker. Attribute values are XML-escaped.
class StatusReport {
  public:
    // A new random session identity and the current time as the session's start.
    StatusReport();

    WideString reportUrl;                 // empty: the report is never sent
    std::array<uint8_t, 16> sessionGuid;  // random, version 4
    WideString sessionId;                 // its text: 36 lower-case characters, no braces
    int64_t startTime;                    // seconds since 1970
    WideString sessionDataXml;
    WideString productDataXml;
    WideString downloadXml;
    WideString installXml;

    // The session, the operating system and the languages (15 lines).
    void BuildSessionData();
    // The codes, the display name and how the information request ended.
    void BuildProductData(const ProductDetails& details);
    // When the download started, how long it ran and how far it came. A completed transfer
    // (result 0) counts as 100 percent, also when the server gave no length.
    void BuildDownload(int64_t downloadStart, int32_t lastPercent, int32_t lastSpeed,
                       bool abortRequested, bool completed);
    // When the installer started, how long it ran and its exit code (3: cancelled or elevation
    // refused).
    void BuildInstall(int64_t installerStart, bool succeeded, int32_t exitCode);

    // The document: the root element around the fragments built so far, LF line ends.
    WideString Document() const;

    // Encrypts and posts the document; true when the upload completed (libcurl result 0). Sends
    // nothing without a report address. Blocks for at most about a minute.
    bool Send() const;
};

// The text of a GUID: lower-case hexadecimal in groups of 8, 4, 4, 4 and 12, joined by hyphens.
WideString GuidText(const std::array<uint8_t, 16>& guid);

// `value` with "&", "<", ">" and '"' written as XML entities.
WideString EscapeXmlAttribute(const WideString& value);

// libcurl's write callback of the upload: decodes the answer and drops it.
size_t DiscardResponse(char* data, size_t size, size_t count, void* unused);

}  // namespace quarnel
