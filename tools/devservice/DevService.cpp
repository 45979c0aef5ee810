/*
 * Implements the development service on an httplib HTTPS server: the constructor routes each path
 * to a handler, Bind chooses the port, Run serves and Stop ends it. The information and report
 * handlers read the raw query, unwrap the session key through the cipher, and encrypt or decrypt
 * with it. The information and installer handlers pass their body or file to Serve, which applies
 * the entry's fault. Every timed pause goes through Wait on one condition variable, so Stop
 * releases held answers at once; the same mutex orders writes to the report folder.
 */
#include "DevService.h"

#include <openssl/evp.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <regex>

namespace quarnel::devservice {
namespace {

// Piece size for unthrottled streamed bodies: 65536 bytes.
constexpr size_t kChunkSize = size_t{64} * 1024;
// Enough worker threads that a few answers held by "never", "delay" or throttling faults do not
// stall other requests.
constexpr size_t kThreadCount = 32;
constexpr const char* kClosingPage =
    "<!DOCTYPE html>\n<html><head><title>Quarnel</title></head>"
    "<body><p>Thank you. This page closes the installation session.</p></body></html>\n";

int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Percent-decodes a query value; a plus sign stays a plus sign, as the client sends Base64 keys.
std::string PercentDecoded(const std::string& text) {
    std::string decoded;
    for (size_t i = 0; i < text.size(); ++i) {
        // Decodes only a complete escape with two hex digits: "%2B" becomes "+", while a lone "%"
        // or "%G1" is copied unchanged.
        if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
            HexValue(text[i + 2]) >= 0) {
            decoded += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else {
            decoded += text[i];
        }
    }
    return decoded;
}

// The query of a request target as name → value, read from the raw text (the library's own
// parameters turn "+" into a blank).
std::map<std::string, std::string> RawQuery(const std::string& target) {
    std::map<std::string, std::string> values;
    const size_t question = target.find('?');
    if (question == std::string::npos) {
        return values;
    }
    size_t start = question + 1;
    // Splits at each "&" up to the end of the target; a pair without "=" is skipped, and for a
    // repeated name emplace keeps the first value. For example "/x?a=1&b=%2B" gives a → "1" and b
    // → "+".
    while (start <= target.size()) {
        const size_t end = std::min(target.find('&', start), target.size());
        const std::string pair = target.substr(start, end - start);
        const size_t equals = pair.find('=');
        if (equals != std::string::npos) {
            values.emplace(pair.substr(0, equals), PercentDecoded(pair.substr(equals + 1)));
        }
        start = end + 1;
    }
    return values;
}

// The first 8 bytes of the SHA-256 digest as 16 hex digits: enough to tell session keys apart in
// the log without writing the key itself.
std::string Fingerprint(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr);
    std::string hex;
    char pair[3];
    for (unsigned int i = 0; i < 8 && i < length; ++i) {
        static_cast<void>(std::snprintf(pair, sizeof pair, "%02x", digest[i]));
        hex += pair;
    }
    return hex;
}

// The SessionId attribute of a report document when it has the shape of a session id (so it is
// safe as a file name), else "".
std::string SessionIdOf(const std::string& document) {
    static const std::regex pattern(
        "SessionId=\"([0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12})\"");
    std::smatch match;
    return std::regex_search(document, match, pattern) ? match[1].str() : std::string();
}

void SetText(httplib::Response& response, int status, const std::string& text) {
    response.status = status;
    // Every plain-text reply ends with a newline appended here.
    response.set_content(text + "\n", "text/plain");
}

}  // namespace

// server_ is declared after options_, so options_ is already moved in when its certificate paths
// are read here.
DevService::DevService(Catalog catalog, std::unique_ptr<ServiceCipher> cipher,
                       ServiceOptions options)
    : catalog_(std::move(catalog)),
      cipher_(std::move(cipher)),
      options_(std::move(options)),
      server_(options_.certificate.c_str(), options_.certificateKey.c_str()) {
    server_.new_task_queue = [] { return new httplib::ThreadPool(kThreadCount); };
    server_.Get("/api/v1/installer/getinfo", [this](const auto& request, auto& response) {
        HandleInformation(request, response);
    });
    // The first capture is the entry's 1-based number and the second a file name without "/";
    // HandleInstaller checks both against the catalog.
    server_.Get(R"(/installers/(\d+)/([^/]+))", [this](const auto& request, auto& response) {
        HandleInstaller(request, response);
    });
    server_.Get("/closing", [](const auto&, auto& response) {
        response.set_content(kClosingPage, "text/html; charset=utf-8");
    });
    server_.Post("/api/v1/installer/report",
                 [this](const auto& request, auto& response) { HandleReport(request, response); });
    server_.Post("/tsa", [this](const auto& request, auto& response) {
        HandleTimestamp(request, response);
    });
    server_.set_logger([](const httplib::Request& request, const httplib::Response& response) {
        static_cast<void>(std::fprintf(stderr, "devservice: %s %s -> %d\n", request.method.c_str(),
                                       request.path.c_str(), response.status));
    });
}

bool DevService::Bind(std::string& error) {
    if (!server_.is_valid()) {
        error = "the server certificate " + options_.certificate + " or its key " +
                options_.certificateKey + " cannot be used";
        return false;
    }
    // Port 0 asks the library for a free port, which it returns, or a negative number on failure;
    // a failed fixed bind leaves port_ at 0. Either failure ends in the error below.
    if (options_.port == 0) {
        port_ = server_.bind_to_any_port("127.0.0.1");
    } else if (server_.bind_to_port("127.0.0.1", options_.port)) {
        port_ = options_.port;
    }
    if (port_ <= 0) {
        error = "cannot listen on 127.0.0.1 port " + std::to_string(options_.port);
        return false;
    }
    return true;
}

std::string DevService::BaseAddress() const {
    return "https://" + options_.hostName + ":" + std::to_string(port_);
}

void DevService::Run() {
    server_.listen_after_bind();
}

void DevService::Stop() {
    {
        // Setting the flag under the mutex means a thread inside Wait either sees it before
        // sleeping or receives the notification; without the lock one could miss both and sleep
        // its full time.
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    server_.stop();
}

bool DevService::Wait(size_t milliseconds) {
    std::unique_lock<std::mutex> lock(mutex_);
    // The predicate is tested before sleeping, so after Stop every call returns true at once.
    return wake_.wait_for(lock, std::chrono::milliseconds(milliseconds),
                          [this] { return stopping_.load(); });
}

std::string DevService::Expand(const std::string& address) const {
    std::string expanded = address;
    for (size_t at = expanded.find("{base}"); at != std::string::npos;
         at = expanded.find("{base}", at)) {
        expanded.replace(at, 6, BaseAddress());
    }
    return expanded;
}

void DevService::HandleInformation(const httplib::Request& request, httplib::Response& response) {
    // Missing names read as "" through the map's operator[], so an absent code searches for an
    // empty product or edition, which a catalog entry may have.
    auto query = RawQuery(request.target);
    const auto key = cipher_->Unwrap(query["SessionKey"]);
    if (!key) {
        return SetText(response, 400, "the session key does not unwrap");
    }
    const CatalogEntry* entry = catalog_.Find(query["ProductCode"], query["EditionCode"],
                                              query["Language"], query["Platform"]);
    if (entry == nullptr) {
        return SetText(response, 404, "no catalog entry for this product");
    }
    // Without installer-url the address points back to this service: the third entry with
    // installer "setup.exe" gives "<base>/installers/3/setup.exe".
    const std::string installerUrl = entry->installerUrl.empty()
                                         ? BaseAddress() + "/installers/" +
                                               std::to_string(catalog_.NumberOf(*entry)) + "/" +
                                               entry->installer
                                         : Expand(entry->installerUrl);
    std::string lines = entry->name + "\r\n" + installerUrl + "\r\n" + Expand(entry->page) + "\r\n";
    // Lines end in CRLF; the "short" answer leaves out the fourth (report) line.
    if (entry->answer != AnswerKind::Short) {
        lines += Expand(entry->report) + "\r\n";
    }
    if (entry->answer == AnswerKind::Empty) {
        // Empty and plain answers still pass through Serve, so the entry's information fault
        // applies to them.
        return Serve("", "", entry->infoFault, response);
    }
    if (entry->answer == AnswerKind::Plain) {
        return Serve(lines, "", entry->infoFault, response);
    }
    // The payload is encrypted with the key the client sent; the split and trailing answers below
    // bypass Serve and so ignore the information fault.
    const std::string payload = ServiceCipher::Encrypt(*key, lines);
    if (entry->answer == AnswerKind::Split) {
        // A 101-character payload goes out as 50 and then 51 characters.
        const size_t half = payload.size() / 2;
        return ServeInTwoChunks(payload.substr(0, half), payload.substr(half), response);
    }
    if (entry->answer == AnswerKind::Trailing) {
        // The whole valid payload is followed by a second chunk that is not Base64.
        return ServeInTwoChunks(payload, "not-base64!", response);
    }
    Serve(payload, "", entry->infoFault, response);
}

void DevService::ServeInTwoChunks(const std::string& first, const std::string& second,
                                  httplib::Response& response) {
    response.set_chunked_content_provider(
        "text/plain", [this, first, second, part = 0](size_t, httplib::DataSink& sink) mutable {
            if (part++ == 0) {
                return sink.write(first.data(), first.size());
            }
            if (Wait(300)) {
                return false;
            }
            sink.write(second.data(), second.size());
            sink.done();
            return true;
        });
}

void DevService::HandleInstaller(const httplib::Request& request, httplib::Response& response) {
    const std::string digits = request.matches[1].str();
    size_t number = 0;
    // Digits too large for size_t fail with an error code and count as no entry, like a number
    // past the end.
    const auto parsed = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    const CatalogEntry* entry = parsed.ec == std::errc() ? catalog_.At(number) : nullptr;
    // The file name in the address must equal the entry's installer name, so other files in the
    // installer folder cannot be fetched through an entry.
    if (entry == nullptr || entry->installer != request.matches[2].str()) {
        return SetText(response, 404, "no such installer");
    }
    const std::string path = options_.installerFolder + "/" + entry->installer;
    // Checks the file can be opened before Serve commits to a 200 answer with its length.
    if (!std::ifstream(path, std::ios::binary)) {
        return SetText(response, 404, "the installer file is missing on the service");
    }
    Serve("", path, entry->downloadFault, response);
}

void DevService::HandleReport(const httplib::Request& request, httplib::Response& response) {
    auto query = RawQuery(request.target);
    const auto key = cipher_->Unwrap(query["SessionKey"]);
    // Each step continues only when the one before produced something; any failure leaves
    // sessionId empty.
    const auto document = key ? ServiceCipher::Decrypt(*key, request.body) : std::nullopt;
    const std::string sessionId = document ? SessionIdOf(*document) : std::string();
    // Held for both the log line and the report file, so concurrent uploads neither interleave log
    // lines nor write the same report at once.
    std::lock_guard<std::mutex> lock(mutex_);
    // Every upload is logged, a refused one as "rejected", with the fingerprint of the session key
    // text as received.
    std::ofstream(options_.reportFolder + "/uploads.log", std::ios::app)
        << (sessionId.empty() ? "rejected" : sessionId) << ' ' << Fingerprint(query["SessionKey"])
        << '\n';
    if (sessionId.empty()) {
        return SetText(response, 400, "the report does not decrypt or has no session id");
    }
    // The session id's fixed lowercase-hex shape keeps this name inside the report folder; a later
    // report with the same id replaces the file.
    std::ofstream(options_.reportFolder + "/" + sessionId + ".xml", std::ios::binary) << *document;
    SetText(response, 200, "OK");
}

void DevService::Serve(const std::string& body, const std::string& filePath, const Fault& fault,
                       httplib::Response& response) {
    if (fault.kind == FaultKind::Never) {
        // Holds the answer until Stop, checking once a second.
        while (!Wait(1000)) {
        }
        return SetText(response, 503, "the service is stopping");
    }
    // A delay that runs out without Stop falls through and serves the body normally.
    if (fault.kind == FaultKind::Delay && Wait(fault.number)) {
        return SetText(response, 503, "the service is stopping");
    }
    if (fault.kind == FaultKind::Status) {
        response.status = static_cast<int>(fault.number);
        response.set_content(fault.text, "text/html");
        return;
    }
    if (fault.kind == FaultKind::Redirect) {
        response.set_redirect(fault.text, 302);
        response.set_content("<html><body>Moved</body></html>", "text/html");
        return;
    }
    const bool shaped = fault.kind == FaultKind::NoLength || fault.kind == FaultKind::Cut ||
                        fault.kind == FaultKind::Throttle;
    // Without a file or a shaping fault the body goes out in one piece with its length.
    if (filePath.empty() && !shaped) {
        response.set_content(body, "text/plain");
        return;
    }
    std::shared_ptr<std::FILE> file;
    size_t size = body.size();
    if (!filePath.empty()) {
        // The shared_ptr lets copies of the provider keep the file open for the life of the
        // response and closes it when the last copy goes.
        file.reset(std::fopen(filePath.c_str(), "rb"), [](std::FILE* f) {
            if (f != nullptr)
                static_cast<void>(std::fclose(f));
        });
        if (file == nullptr || std::fseek(file.get(), 0, SEEK_END) != 0) {
            return SetText(response, 500, "the installer file cannot be read");
        }
        size = static_cast<size_t>(std::ftell(file.get()));
    }
    // With "cut 1000" on a 5000-byte file the declared length stays 5000 but only 1000 bytes are
    // sent before the connection ends.
    const size_t limit = fault.kind == FaultKind::Cut ? std::min(fault.number, size) : size;
    const size_t chunk =
        fault.kind == FaultKind::Throttle ? std::max<size_t>(1, fault.number / 10) : kChunkSize;
    // Writes the next piece of the body at `offset`; false ends the connection early.
    auto provide = [this, body, file, limit, chunk, throttled = fault.kind == FaultKind::Throttle](
                       size_t offset, httplib::DataSink& sink) {
        // The first piece goes out without a pause; later throttled pieces wait 100 ms, and Stop
        // during that wait ends the body.
        if (offset >= limit || (throttled && offset > 0 && Wait(100))) {
            return false;
        }
        const size_t count = std::min(chunk, limit - offset);
        if (!file) {
            return sink.write(body.data() + offset, count);
        }
        std::vector<char> buffer(count);
        // Seeks for each piece because pieces share one file handle and are requested by offset.
        if (std::fseek(file.get(), static_cast<long>(offset), SEEK_SET) != 0 ||
            std::fread(buffer.data(), 1, count, file.get()) != count) {
            return false;
        }
        return sink.write(buffer.data(), count);
    };
    if (fault.kind == FaultKind::NoLength) {
        // Chunked: the client learns no length, and the last chunk ends the body.
        response.set_chunked_content_provider(
            "application/octet-stream", [provide, size](size_t offset, httplib::DataSink& sink) {
                // The chunked form gets no length from the library, so the provider ends the body
                // itself once the whole size is sent.
                if (offset >= size) {
                    sink.done();
                    return true;
                }
                return provide(offset, sink);
            });
        return;
    }
    // A length-declared body, used for unshaped files, cuts and throttling.
    response.set_content_provider(size, "application/octet-stream",
                                  [provide](size_t offset, size_t, httplib::DataSink& sink) {
                                      return provide(offset, sink);
                                  });
}

void DevService::HandleTimestamp(const httplib::Request& request, httplib::Response& response) {
    if (!options_.timestampAuthority) {
        return SetText(response, 404, "no time-stamping authority here");
    }
    // The type must match exactly; a type with parameters added is refused with 415.
    if (request.get_header_value("Content-Type") != "application/timestamp-query") {
        return SetText(response, 415, "expected application/timestamp-query");
    }
    const std::string reply = options_.timestampAuthority->Answer(request.body);
    // An empty reply from the authority counts as failure, because a valid time-stamp reply is
    // never empty.
    if (reply.empty()) {
        return SetText(response, 500, "no time-stamp reply could be made");
    }
    response.set_content(reply, "application/timestamp-reply");
}

}  // namespace quarnel::devservice
