/*
 * Makes two certificate hierarchies with the openssl command-line tool, in the tool's own folder,
 * and signs installers with them. The constructor first writes the extensions file, then makes
 * each root before the signer that the root certifies; ready_ is true only when every step
 * succeeded. Signing writes the payload to a scratch file and makes a detached CMS signature of
 * it. WriteSignedBy then appends the DER, its length and kMagic to the payload, and writes the
 * result to the target path.
 */
#include "wizard/SignedInstallers.h"

#include <sys/stat.h>

#include <cstdint>
#include <vector>

#include "support/TemporaryFolder.h"

namespace quarnel::testing {
namespace {

// `file += kMagic` stops at the terminating NUL, so the NUL is not written.
constexpr char kMagic[] = "~Quarnel signature appended~\n";

}  // namespace

SignedInstallers::SignedInstallers() {
    // The extensions for each signer certificate: not a CA, digital signatures only, and usable
    // for code signing; MakeSigner passes the file with -extfile.
    WriteFile(tool_.Path("signer.ext"), std::string("basicConstraints = critical, CA:FALSE\n"
                                                    "keyUsage = critical, digitalSignature\n"
                                                    "extendedKeyUsage = codeSigning\n"));
    // The && chain stops at the first failure. Each signer needs its root's key and certificate,
    // so the order matters; the two signers get distinct serials.
    ready_ = MakeRoot("trusted-root") && MakeSigner("trusted-signer", "trusted-root", "0x1001") &&
             MakeRoot("untrusted-root") &&
             MakeSigner("untrusted-signer", "untrusted-root", "0x2002");
}

// A self-signed CA certificate valid for 2 days, with a new RSA 2048 key written unencrypted
// (-nodes).
bool SignedInstallers::MakeRoot(const std::string& name) {
    return tool_.Run({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-sha256", "-days", "2",
                      "-keyout", tool_.Path(name + ".key"), "-out", tool_.Path(name + ".pem"),
                      "-subj", "/CN=Quarnel test " + name, "-addext",
                      "basicConstraints=critical,CA:TRUE", "-addext",
                      "keyUsage=critical,keyCertSign,cRLSign"});
}

// Makes a key and a request, then has the root's key sign the request with the extensions from
// signer.ext.
bool SignedInstallers::MakeSigner(const std::string& name, const std::string& root,
                                  const std::string& serial) {
    return tool_.Run({"req", "-newkey", "rsa:2048", "-nodes", "-sha256", "-keyout",
                      tool_.Path(name + ".key"), "-out", tool_.Path(name + ".csr"), "-subj",
                      "/CN=Quarnel test " + name}) &&
           tool_.Run({"x509", "-req", "-sha256", "-days", "2", "-in", tool_.Path(name + ".csr"),
                      "-CA", tool_.Path(root + ".pem"), "-CAkey", tool_.Path(root + ".key"),
                      "-set_serial", serial, "-extfile", tool_.Path("signer.ext"), "-out",
                      tool_.Path(name + ".pem")});
}

std::string SignedInstallers::TrustedRootPem() const {
    const std::vector<uint8_t> pem = ReadFile(TrustedRootPath());
    return std::string(pem.begin(), pem.end());
}

// For example, Trusted with ".key" gives the tool's path for "trusted-signer.key".
std::string SignedInstallers::SignerFile(Signer signer, const std::string& extension) const {
    return tool_.Path(std::string(signer == Signer::Trusted ? "trusted" : "untrusted") + "-signer" +
                      extension);
}

std::string SignedInstallers::RootFile(Signer signer) const {
    return tool_.Path(signer == Signer::Trusted ? "trusted-root.pem" : "untrusted-root.pem");
}

// The signer's root travels in the CMS as well, so an untrusted signature has a whole chain that
// ends in a root the verifier does not trust.
bool SignedInstallers::Sign(const std::string& payloadPath, const Identity& identity,
                            const std::string& signaturePath) const {
    // -binary signs the bytes as they are, with no text conversion; -nosmimecap leaves out the
    // capabilities attribute; the signature is written as DER.
    std::vector<std::string> arguments = {"cms",    "-sign",       "-binary",  "-md",
                                          "sha256", "-nosmimecap", "-outform", "DER",
                                          "-in",    payloadPath,   "-signer",  identity.certificate,
                                          "-inkey", identity.key,  "-out",     signaturePath};
    // With no chain, the CMS carries only the signer's certificate.
    if (!identity.chain.empty()) {
        arguments.insert(arguments.end(), {"-certfile", identity.chain});
    }
    return tool_.Run(arguments);
}

SignedInstallers::Identity SignedInstallers::IdentityOf(Signer signer) const {
    // The chain is the signer's own root, so the CMS carries the whole path to that root.
    return {SignerFile(signer, ".pem"), SignerFile(signer, ".key"), RootFile(signer)};
}

bool SignedInstallers::SignDetached(const std::string& payloadPath,
                                    const std::string& signaturePath) const {
    return Sign(payloadPath, IdentityOf(Signer::Trusted), signaturePath);
}

bool SignedInstallers::WriteSigned(const std::string& path, const std::string& payload,
                                   Signer signer) const {
    return WriteSignedBy(path, payload, IdentityOf(signer));
}

bool SignedInstallers::WriteSignedBy(const std::string& path, const std::string& payload,
                                     const Identity& identity) const {
    // The same two scratch names are used on every call and are overwritten each time.
    const std::string payloadPath = tool_.Path("payload");
    const std::string signaturePath = tool_.Path("signature.der");
    WriteFile(payloadPath, payload);
    if (!Sign(payloadPath, identity, signaturePath)) {
        return false;
    }
    const std::vector<uint8_t> der = ReadFile(signaturePath);
    std::string file = payload;
    file.append(der.begin(), der.end());
    // The length is written big-endian; 1234 bytes = 0x000004D2 gives the bytes 00 00 04 D2.
    const auto length = static_cast<uint32_t>(der.size());
    for (int shift = 24; shift >= 0; shift -= 8) {
        file.push_back(static_cast<char>((length >> shift) & 0xFF));
    }
    file += kMagic;
    WriteFile(path, file);
    // The result is whether the owner read and write mode could be set.
    return ::chmod(path.c_str(), 0600) == 0;
}

}  // namespace quarnel::testing
