// quarnel-sign: signs installers in the layout Quarnel verifies, and checks signed files.
//
//   quarnel-sign --key KEY.pem --cert CERT.pem [--chain CHAIN.pem]
//                [--timestamp-url URL [--timestamp-ca CA.pem]] IN OUT
//   quarnel-sign --verify [--anchors ANCHORS.pem] FILE
//
// Signing writes OUT (which may be IN) with a detached SHA-256 CMS signature over IN's payload;
// a signed IN gets its signature replaced. --timestamp-url adds an RFC 3161 timestamp from that
// authority (HTTP or HTTPS; --timestamp-ca names the CA bundle for HTTPS, default the system's).
// Exit codes: 0 signed, 1 failed (one line on standard error, nothing written), 2 bad command line.
//
// --verify prints the verifier's code and its name, "0 OK" or e.g. "0x800B0100
// TRUST_E_NOSIGNATURE", checked against the trust anchors compiled into this build, or against
// the PEM certificates in --anchors. Exit codes: 0 for a valid signature, 1 for any other code,
// 2 for a bad command line.

#include <fcntl.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "HttpTimestampTransport.h"
#include "InstallerSigner.h"
#include "platform/InstallerSignature.h"
#include "platform/ScopedFd.h"

namespace {

constexpr char kUsage[] =
    "usage: quarnel-sign --key KEY.pem --cert CERT.pem [--chain CHAIN.pem]\n"
    "                    [--timestamp-url URL [--timestamp-ca CA.pem]] IN OUT\n"
    "       quarnel-sign --verify [--anchors ANCHORS.pem] FILE\n";

int Usage() {
    static_cast<void>(std::fputs(kUsage, stderr));
    return 2;
}

// Splits "--name value" options (and the value-less --verify) from the plain arguments. False for
// an unknown option or one without its value.
bool ReadArguments(int argc, char** argv, std::map<std::string, std::string>& options,
                   std::vector<std::string>& plain) {
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--verify") {
            options[argument] = "yes";
        } else if (argument.rfind("--", 0) == 0) {
            if (options.count(argument) == 0 || i + 1 >= argc) {
                return false;
            }
            options[argument] = argv[++i];
        } else {
            plain.push_back(argument);
        }
    }
    return true;
}

int Verify(const std::string& path, const std::string& anchorsPath) {
    uint32_t code;
    if (anchorsPath.empty()) {
        code = quarnel::VerifyInstallerSignature(path);
    } else {
        std::ifstream in(anchorsPath, std::ios::binary);
        if (!in) {
            static_cast<void>(
                std::fprintf(stderr, "quarnel-sign: cannot read %s\n", anchorsPath.c_str()));
            return 2;
        }
        const std::string anchors((std::istreambuf_iterator<char>(in)), {});
        const quarnel::ScopedFd file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
        code = file.get() < 0 ? quarnel::kTrustSubjectFormUnknown
                              : quarnel::VerifyInstallerSignatureWithAnchors(file.get(), anchors);
    }
    if (code == 0) {
        std::printf("0 OK\n");
    } else {
        std::printf("0x%08X %s\n", code, quarnel::InstallerSignatureCodeName(code));
    }
    return code == 0 ? 0 : 1;
}

int Sign(std::map<std::string, std::string>& options, const std::vector<std::string>& plain) {
    quarnel::sign::SigningRequest request;
    request.keyPath = options["--key"];
    request.certificatePath = options["--cert"];
    request.chainPath = options["--chain"];
    request.inputPath = plain[0];
    request.outputPath = plain[1];
    const std::string url = options["--timestamp-url"];
    const std::string caFile = options["--timestamp-ca"];
    if (!url.empty()) {
        request.timestamp = [url, caFile](const std::string& query, std::string& reply,
                                          std::string& error) {
            return quarnel::sign::PostTimestampQuery(url, caFile, query, reply, error);
        };
    }
    std::string error;
    if (!quarnel::sign::SignInstaller(request, error)) {
        static_cast<void>(std::fprintf(stderr, "quarnel-sign: %s\n", error.c_str()));
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::map<std::string, std::string> options = {{"--key", ""},          {"--cert", ""},
                                                  {"--chain", ""},        {"--timestamp-url", ""},
                                                  {"--timestamp-ca", ""}, {"--anchors", ""}};
    std::vector<std::string> plain;
    if (!ReadArguments(argc, argv, options, plain)) {
        return Usage();
    }
    if (options.count("--verify") != 0) {
        const bool signingOptions = !options["--key"].empty() || !options["--cert"].empty() ||
                                    !options["--chain"].empty() ||
                                    !options["--timestamp-url"].empty();
        return plain.size() == 1 && !signingOptions ? Verify(plain[0], options["--anchors"])
                                                    : Usage();
    }
    if (plain.size() != 2 || options["--key"].empty() || options["--cert"].empty() ||
        !options["--anchors"].empty() ||
        (options["--timestamp-url"].empty() && !options["--timestamp-ca"].empty())) {
        return Usage();
    }
    return Sign(options, plain);
}
