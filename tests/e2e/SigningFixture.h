#pragma once

#include <openssl/pem.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "../service/DevServiceProcess.h"
#include "config/EmbeddedConfiguration.h"
#include "platform/ResourceUpdater.h"
#include "platform/TestSigning.h"

namespace quarnel::testing {

// The installers of the whole-session tests and the catalog that serves them, made once per test
// executable: shell scripts that record how they were started (argument count, the argument,
// effective user id) and end with a given code, signed in the installer layout with the
// development code-signing certificate, or unsigned, tampered with, or signed by certificates that
// are untrusted, expired or lack the code-signing usage.
class SigningFixture {
  public:
    SigningFixture() {
        const std::string certificates = QUARNEL_DEV_CERTIFICATE_DIR;
        Identity root =
            Load(certificates + "/code-signing-root.pem", certificates + "/code-signing-root.key");
        Identity signer =
            Load(certificates + "/code-signing.pem", certificates + "/code-signing.key");
        Identity otherRoot = MakeRoot("Another Code Signing Root");
        constexpr long kDay = 24L * 3600;
        Identity untrusted = IssuedBy(otherRoot, "codeSigning", -kDay);
        Identity expired = IssuedBy(root, "codeSigning", -10 * kDay, -kDay);
        Identity serverUsage = IssuedBy(root, "serverAuth", -kDay);

        Add("OK", Signed(Script("OK", "exit 0"), signer));
        Add("SEVEN", Signed(Script("SEVEN", "exit 7"), signer));
        Add("THREE", Signed(Script("THREE", "exit 3"), signer));
        Add("FORTYTWO", Signed(Script("FORTYTWO", "exit 42"), signer));
        Add("KILLED", Signed(Script("KILLED", "kill -KILL $$"), signer));
        Add("UNSIGNED", Script("UNSIGNED", "exit 0"));
        std::string tampered = Signed(Script("TAMPERED", "exit 0"), signer);
        tampered[tampered.find("exit 0")] = ' ';
        Add("TAMPERED", tampered);
        Add("UNTRUSTED", Signed(Script("UNTRUSTED", "exit 0"), untrusted, &otherRoot));
        Add("EXPIRED", Signed(Script("EXPIRED", "exit 0"), expired));
        Add("USAGE", Signed(Script("USAGE", "exit 0"), serverUsage));
        Add("CUT", Signed(Script("CUT", "exit 0") + std::string(64 * 1024, '#'), signer),
            "download-fault = cut 1000\n");
        Add("MISSING", Signed(Script("MISSING", "exit 0"), signer),
            "download-fault = status 404 <html><body>Not Found</body></html>\n");
        Add("SLOW", Signed(Script("SLOW", "exit 0") + std::string(4 << 20, '#'), signer),
            "download-fault = throttle 65536\n");
        AddEntry("PLAIN", "OK", "answer = plain\n");
        AddEntry("SHORT", "OK", "answer = short\n");
        AddEntry("SILENT", "OK", "info-fault = never\n");
    }

    const std::string& Catalog() const { return catalog_; }
    const std::vector<std::pair<std::string, std::string>>& Installers() const {
        return installers_;
    }
    // The installer file of `product` as the service names it.
    static std::string FileNameOf(const std::string& product) {
        std::string name;
        for (char c : product) {
            name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        return name + "-setup.run";
    }
    // What the installer of `product` recorded when it ran; "" when it never ran.
    std::string RunRecord(const std::string& product) const {
        const auto file = records_.Path() / (product + ".ran");
        return std::filesystem::exists(file) ? ReadFile(file) : "";
    }
    void ForgetRuns() const {
        for (const auto& entry : std::filesystem::directory_iterator(records_.Path())) {
            std::filesystem::remove(entry.path());
        }
    }

  private:
    static Identity IssuedBy(const Identity& issuer, const std::string& usage, long notBefore,
                             long notAfter = 30L * 24 * 3600) {
        CertificateSpec spec;
        spec.issuer = &issuer;
        spec.extendedUsage = usage;
        spec.notBeforeSeconds = notBefore;
        spec.notAfterSeconds = notAfter;
        return MakeIdentity(spec);
    }

    static Identity Load(const std::string& certificateFile, const std::string& keyFile) {
        Identity identity;
        if (BioPtr in{BIO_new_file(certificateFile.c_str(), "r")}) {
            identity.certificate.reset(PEM_read_bio_X509(in.get(), nullptr, nullptr, nullptr));
        }
        if (BioPtr in{BIO_new_file(keyFile.c_str(), "r")}) {
            identity.key.reset(PEM_read_bio_PrivateKey(in.get(), nullptr, nullptr, nullptr));
        }
        return identity;
    }

    // The shell reads no further than the last command, so the signature after it is never read.
    std::string Script(const std::string& product, const std::string& last) const {
        const auto record = (records_.Path() / (product + ".ran")).string();
        return "#!/bin/sh\nprintf '%s\\n%s\\n%s\\n' \"$#\" \"$1\" \"$(id -u)\" > '" + record +
               "'\n" + last + "\n";
    }

    static std::string Signed(const std::string& payload, const Identity& signer,
                              const Identity* intermediate = nullptr) {
        SignSpec spec;
        spec.signers = {&signer};
        if (intermediate != nullptr) {
            spec.extraCertificates = {intermediate};
        }
        const CmsPtr cms = SignCms(payload, spec);
        return SignedLayout(payload, DerOf(cms.get()));
    }

    void Add(const std::string& product, const std::string& content,
             const std::string& faults = "") {
        installers_.emplace_back(FileNameOf(product), content);
        AddEntry(product, product, faults);
    }

    void AddEntry(const std::string& product, const std::string& installerOf,
                  const std::string& faults) {
        catalog_ += "\n[entry]\nproduct = " + product +
                    "\nedition = STD\nlanguage = en\nplatform = linux-x64\nname = " + product +
                    " Tools\ninstaller = " + FileNameOf(installerOf) + "\n" + faults;
    }

    TemporaryFolder records_;
    std::string catalog_;
    std::vector<std::pair<std::string, std::string>> installers_;
};

// Writes an empty platform code into the stamped `program`, as no configure run can.
inline bool StampEmptyPlatform(const std::string& program) {
    ResourceUpdater updater;
    const std::vector<uint8_t> empty = EncodeEmbeddedValue(WideString());
    return updater.Begin(program) &&
           updater.Add(kConfigurationResourceType, kPlatformName, kConfigurationResourceLanguage,
                       empty.data(), empty.size()) &&
           updater.Commit();
}

}  // namespace quarnel::testing
