#pragma once

#include <string>

#include "crypto/OpenSslTool.h"

namespace quarnel::testing {

// Code-signing identities made by the openssl tool at test time, and installers signed with them
// in the layout the verifier reads: payload ‖ detached DER CMS ‖ 4-byte big-endian length ‖ magic.
// One root with a code-signing signer the tests trust, and a second root with its own signer that
// they do not. Making the identities takes a moment: make one object per test suite.
class SignedInstallers {
  public:
    enum class Signer { Trusted, Untrusted };
    // A signer's certificate and key files, and the certificates to add to the CMS (or empty).
    struct Identity {
        std::string certificate;
        std::string key;
        std::string chain;
    };

    SignedInstallers();

    // False when the identities could not be made.
    bool ready() const { return ready_; }
    // The PEM text of the trusted root, to be passed as the trust anchors.
    std::string TrustedRootPem() const;

    // Writes `payload` signed by `signer` to `path`, owner read and write only. False on failure.
    bool WriteSigned(const std::string& path, const std::string& payload,
                     Signer signer = Signer::Trusted) const;
    // The same with a signer made elsewhere (say, the build's development certificate).
    bool WriteSignedBy(const std::string& path, const std::string& payload,
                       const Identity& identity) const;
    // The detached DER signature of the file `payloadPath` by the trusted signer, written to
    // `signaturePath`; with the root, what `openssl cms -verify` needs.
    bool SignDetached(const std::string& payloadPath, const std::string& signaturePath) const;
    std::string TrustedRootPath() const { return RootFile(Signer::Trusted); }

  private:
    std::string SignerFile(Signer signer, const std::string& extension) const;
    std::string RootFile(Signer signer) const;
    Identity IdentityOf(Signer signer) const;
    bool Sign(const std::string& payloadPath, const Identity& identity,
              const std::string& signaturePath) const;
    bool MakeRoot(const std::string& name);
    bool MakeSigner(const std::string& name, const std::string& root, const std::string& serial);

    OpenSslTool tool_;
    bool ready_ = false;
};

}  // namespace quarnel::testing
