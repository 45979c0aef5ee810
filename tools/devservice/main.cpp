// quarnel-devservice: the development stand-in of the installer-information service.
//
//   quarnel-devservice --catalog FILE --installers DIR --reports DIR --private-key FILE
//                      --certificate PEM --certificate-key PEM [--port N] [--host NAME]
//                      [--lifetime SECONDS] [--tsa-certificate PEM --tsa-key PEM]
//
// Listens on 127.0.0.1 only and prints "listening on https://HOST:PORT" once it accepts
// connections. With a TSA certificate (timeStamping usage) and its key, POST /tsa is an RFC 3161
// time-stamping authority. It ends on SIGINT or SIGTERM, or by itself after --lifetime seconds (0:
// never). Exit codes: 0 after a stop, 2 for a bad command line, catalog, key or certificate.

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <set>
#include <string>
#include <thread>

#include "DevService.h"

namespace {

using quarnel::devservice::Catalog;
using quarnel::devservice::DevService;
using quarnel::devservice::ServiceCipher;
using quarnel::devservice::ServiceOptions;

int Fail(const std::string& message) {
    static_cast<void>(std::fprintf(stderr, "quarnel-devservice: %s\n", message.c_str()));
    return 2;
}

// Reads "--name value" pairs; false on a name without a value or an unknown name.
bool ReadArguments(int argc, char** argv, std::map<std::string, std::string>& values) {
    for (int i = 1; i < argc; i += 2) {
        const std::string name = argv[i];
        if (i + 1 >= argc || values.count(name) == 0) {
            return false;
        }
        values[name] = argv[i + 1];
    }
    return true;
}

bool ToNumber(const std::string& text, int& number) {
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    number = static_cast<int>(value);
    return !text.empty() && *end == '\0' && value >= 0 && value <= 1000000;
}

// Waits for SIGINT or SIGTERM, or until `lifetime` seconds have passed (0: no limit).
void WaitForEnd(const sigset_t& signals, int lifetime) {
    const time_t end = std::time(nullptr) + lifetime;
    const timespec second = {1, 0};
    while (lifetime == 0 || std::time(nullptr) < end) {
        if (sigtimedwait(&signals, nullptr, &second) > 0) {
            return;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::map<std::string, std::string> values = {
        {"--catalog", ""},         {"--installers", ""},    {"--reports", ""},
        {"--private-key", ""},     {"--certificate", ""},   {"--certificate-key", ""},
        {"--port", "0"},           {"--host", "127.0.0.1"}, {"--lifetime", "0"},
        {"--tsa-certificate", ""}, {"--tsa-key", ""}};
    const std::set<std::string> optional = {"--tsa-certificate", "--tsa-key"};
    ServiceOptions options;
    int lifetime = 0;
    const std::string usage =
        "usage: quarnel-devservice --catalog FILE --installers DIR --reports DIR "
        "--private-key FILE --certificate PEM --certificate-key PEM [--port N] [--host NAME] "
        "[--lifetime SECONDS] [--tsa-certificate PEM --tsa-key PEM]";
    if (!ReadArguments(argc, argv, values) || !ToNumber(values["--port"], options.port) ||
        options.port > 65535 || !ToNumber(values["--lifetime"], lifetime)) {
        return Fail(usage);
    }
    for (const auto& [name, value] : values) {
        if (value.empty() && optional.count(name) == 0) {
            return Fail(std::string("missing ").append(name).append("\n").append(usage));
        }
    }
    std::string error;
    auto catalog = Catalog::Load(values["--catalog"], error);
    auto cipher = catalog ? ServiceCipher::Load(values["--private-key"], error) : nullptr;
    if (!cipher) {
        return Fail(error);
    }
    options.certificate = values["--certificate"];
    options.certificateKey = values["--certificate-key"];
    options.installerFolder = values["--installers"];
    options.reportFolder = values["--reports"];
    options.hostName = values["--host"];
    if (!values["--tsa-certificate"].empty() || !values["--tsa-key"].empty()) {
        options.timestampAuthority = quarnel::devservice::TimestampAuthority::Load(
            values["--tsa-certificate"], values["--tsa-key"], error);
        if (!options.timestampAuthority) {
            return Fail(error);
        }
    }

    // Signals are taken by the waiting loop below, so every thread made after this blocks them.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    DevService service(std::move(*catalog), std::move(cipher), options);
    if (!service.Bind(error)) {
        return Fail(error);
    }
    std::thread server([&service] { service.Run(); });
    for (int tries = 0; tries < 5000 && !service.IsRunning(); ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!service.IsRunning()) {
        service.Stop();
        server.join();
        return Fail("the service did not start accepting connections");
    }
    std::printf("listening on %s\n", service.BaseAddress().c_str());
    static_cast<void>(std::fflush(stdout));
    WaitForEnd(signals, lifetime);
    service.Stop();
    server.join();
    return 0;
}
