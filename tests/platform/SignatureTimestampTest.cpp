// Timestamped signatures: a valid token moves the chain's check to the token's time, an invalid
// token is refused. Tokens come from the development service's time-stamping authority, in
// process (with a chosen time) or over HTTPS from the running service.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "InstallerSigner.h"
#include "TestCertificates.h"
#include "TestSigning.h"
#include "TimestampAuthority.h"
#include "platform/InstallerSignature.h"
#include "platform/ScopedFd.h"
#include "support/TemporaryFolder.h"

namespace quarnel {
namespace {

using devservice::TimestampAuthority;
using testing::Identity;
using testing::kDay;
using testing::Pki;

// Each test gets its own temporary folder. The helpers write keys, certificates and payloads under
// fixed names, so a later call with the same name replaces the earlier file.
class SignatureTimestampTest : public ::testing::Test {
  protected:
    // Returns the full path it wrote, so callers can place it straight into a request.
    std::string Write(const std::string& name, const std::string& content) {
        testing::WriteFile(folder_ / name, content);
        return folder_ / name;
    }

    // The key goes to name.key and the certificate to name.pem; only the certificate's path is
    // returned, and callers rebuild the key's path from the same name.
    std::string WriteIdentity(const std::string& name, const Identity& identity) {
        Write(name + ".key", testing::PemOf(identity.key.get()));
        return Write(name + ".pem", testing::PemOf(identity.certificate.get()));
    }

    // A failed load is recorded as a non-fatal expectation failure and returns null, so callers
    // ASSERT on the result. Every authority is loaded from the same "tsa" files, so a second call
    // overwrites the first one's files.
    std::unique_ptr<TimestampAuthority> Authority(const Identity& identity) {
        std::string error;
        WriteIdentity("tsa", identity);
        auto authority = TimestampAuthority::Load(folder_ / "tsa.pem", folder_ / "tsa.key", error);
        EXPECT_TRUE(authority) << error;
        return authority;
    }

    // Signs `payload` with `signer`, timestamped by `authority` (none: no timestamp); returns the
    // DER signature.
    std::vector<uint8_t> SignedDer(const Identity& signer, TimestampAuthority* authority,
                                   const std::string& payload = "installer payload") {
        // The signer files and payload.bin are rewritten on every call, so each signature covers
        // only this call's payload.
        WriteIdentity("signer", signer);
        sign::SigningRequest request;
        request.keyPath = folder_ / "signer.key";
        request.certificatePath = folder_ / "signer.pem";
        request.inputPath = Write("payload.bin", payload);
        request.outputPath = folder_ / "signed.bin";
        if (authority != nullptr) {
            // The query is answered in process rather than over the network. The callback always
            // reports success and leaves the error text alone, so a bad token shows only in the
            // reply's content.
            request.timestamp = [authority](const std::string& query, std::string& reply,
                                            std::string&) {
                reply = authority->Answer(query);
                return true;
            };
        }
        std::string error;
        EXPECT_TRUE(sign::SignInstaller(request, error)) << error;
        // Only the DER signature is kept, cut out of the signed layout; Verify wraps it around a
        // payload again.
        return testing::SignatureOfLayout(testing::ReadFile(folder_ / "signed.bin"));
    }

    // Returns 0 when the file verifies against the fixture root, and otherwise a code such as
    // kCertExpired or kTrustTimeStamp. The default payload matches SignedDer's, so an unedited
    // signature verifies as made.
    uint32_t Verify(const std::vector<uint8_t>& der,
                    const std::string& payload = "installer payload") {
        Write("check.bin", testing::SignedLayout(payload, der));
        const ScopedFd file(::open((folder_ / "check.bin").c_str(), O_RDONLY | O_CLOEXEC));
        return VerifyInstallerSignatureWithAnchors(file.get(), Pki::Get().anchors);
    }

    testing::TemporaryFolder folder_;
};

// Only the first signer info is taken; every edit below changes that signer alone.
CMS_SignerInfo* SignerOf(CMS_ContentInfo* cms) {
    return sk_CMS_SignerInfo_value(CMS_get0_SignerInfos(cms), 0);
}

// `der` with the unsigned attributes of its signer changed by `change`.
std::vector<uint8_t> Edited(const std::vector<uint8_t>& der,
                            const std::function<void(CMS_SignerInfo*)>& change) {
    // Only unsigned attributes are edited, and CMS signatures do not cover those, so the signer's
    // own signature stays valid and any refusal comes from the token.
    CmsPtr cms = testing::CmsOf(der);
    change(SignerOf(cms.get()));
    return testing::DerOf(cms.get());
}

// Only the first timestamp-token attribute found is deleted and freed.
void RemoveToken(CMS_SignerInfo* signer) {
    X509_ATTRIBUTE_free(CMS_unsigned_delete_attr(
        signer, CMS_unsigned_get_attr_by_NID(signer, NID_id_smime_aa_timeStampToken, -1)));
}

// The DER of the token `der`'s signer carries.
std::string TokenOf(const std::vector<uint8_t>& der) {
    CmsPtr cms = testing::CmsOf(der);
    CMS_SignerInfo* signer = SignerOf(cms.get());
    X509_ATTRIBUTE* attribute = CMS_unsigned_get_attr(
        signer, CMS_unsigned_get_attr_by_NID(signer, NID_id_smime_aa_timeStampToken, -1));
    if (attribute == nullptr) {
        return std::string();
    }
    // The token is the attribute's first value, a SEQUENCE whose raw bytes are the token's DER, so
    // data and length are copied as they are.
    const ASN1_STRING* value = X509_ATTRIBUTE_get0_type(attribute, 0)->value.sequence;
    return std::string(reinterpret_cast<const char*>(value->data),
                       static_cast<size_t>(value->length));
}

// The edit first removes any token the signer already carries, then adds `token` as a SEQUENCE
// value of raw DER, the same form TokenOf reads back.
std::function<void(CMS_SignerInfo*)> PutToken(const std::string& token) {
    return [token](CMS_SignerInfo* signer) {
        RemoveToken(signer);
        CMS_unsigned_add1_attr_by_NID(signer, NID_id_smime_aa_timeStampToken, V_ASN1_SEQUENCE,
                                      token.data(), static_cast<int>(token.size()));
    };
}

TEST_F(SignatureTimestampTest, TokenMovesTheChainCheckToItsTime) {
    const Pki& pki = Pki::Get();
    auto authority = Authority(pki.tsa);
    ASSERT_TRUE(authority);

    // The signing certificate was valid from ten days ago until yesterday.
    authority->SetFixedTime(std::time(nullptr) - 5 * kDay);
    // With the authority five days back, the token dates the signature inside the expired
    // certificate's validity, from ten days ago to one day ago, so it verifies. With the token
    // stripped, the check falls back to now and the certificate has expired.
    const std::vector<uint8_t> whileValid = SignedDer(pki.expired, authority.get());
    ASSERT_FALSE(TokenOf(whileValid).empty());
    EXPECT_EQ(Verify(whileValid), 0u);
    EXPECT_EQ(Verify(Edited(whileValid, RemoveToken)), kCertExpired);

    // Half a day ago is already past the certificate's end one day ago, so even a valid token
    // cannot bring its time inside the validity.
    authority->SetFixedTime(std::time(nullptr) - kDay / 2);
    EXPECT_EQ(Verify(SignedDer(pki.expired, authority.get())), kCertExpired);

    authority->SetFixedTime(0);
    // A currently valid signer passes with a token and without one, so a token is optional.
    EXPECT_EQ(Verify(SignedDer(pki.signer, authority.get())), 0u);
    EXPECT_EQ(Verify(SignedDer(pki.signer, nullptr)), 0u);
}

TEST_F(SignatureTimestampTest, InvalidTokensAreRefused) {
    const Pki& pki = Pki::Get();
    auto authority = Authority(pki.tsa);
    ASSERT_TRUE(authority);
    // Both tokens are real ones from the same authority. otherToken's imprint covers a signature
    // over different data, so placing it on `good` must not pass.
    const std::vector<uint8_t> good = SignedDer(pki.signer, authority.get());
    const std::string otherToken = TokenOf(SignedDer(pki.signer, authority.get(), "other data"));
    std::string brokenToken = TokenOf(good);
    // Flipping a single bit leaves the DER length fields alone, so the token still parses and only
    // its signature check can fail.
    brokenToken[brokenToken.size() - 5] ^= 0x01;  // inside the token's signature value

    // Two days ahead of now, the token claims a time after the verification itself. It is made
    // after `good` and otherToken, so only `future` carries that time.
    authority->SetFixedTime(std::time(nullptr) + 2 * kDay);
    const std::vector<uint8_t> future = SignedDer(pki.signer, authority.get());
    // otherTsa chains to otherRoot, and Verify trusts only the fixture root.
    auto untrustedAuthority = Authority(pki.otherTsa);
    const std::vector<uint8_t> untrusted = SignedDer(pki.signer, untrustedAuthority.get());

    struct Case {
        const char* name;
        std::vector<uint8_t> der;
    };
    // Every case must be refused with kTrustTimeStamp rather than checked at the current time,
    // where this currently valid signer would pass.
    const Case cases[] = {
        {"token over other data", Edited(good, PutToken(otherToken))},
        {"token signature broken", Edited(good, PutToken(brokenToken))},
        {"token not DER", Edited(good, PutToken(std::string("\x30\x03\x02\x01\x01", 5)))},
        {"two tokens", Edited(good,
                              [&](CMS_SignerInfo* signer) {
                                  // A second copy of the same valid token is added beside the
                                  // first, so the signer carries two token attributes.
                                  const std::string token = TokenOf(good);
                                  CMS_unsigned_add1_attr_by_NID(
                                      signer, NID_id_smime_aa_timeStampToken, V_ASN1_SEQUENCE,
                                      token.data(), static_cast<int>(token.size()));
                              })},
        {"token from the future", future},
        {"authority under another root", untrusted},
    };
    for (const Case& each : cases) {
        const uint32_t code = Verify(each.der);
        // A failure prints the case name and the readable name of the code it got.
        EXPECT_EQ(code, kTrustTimeStamp) << each.name << ": " << InstallerSignatureCodeName(code);
    }
    // The unedited signature still verifies, so each refusal above comes from its edit and not
    // from the setup.
    EXPECT_EQ(Verify(good), 0u);
}

TEST_F(SignatureTimestampTest, QuarnelSignTimestampsThroughTheDevelopmentService) {
    // Holds dev-ca.pem, which both processes use to trust the service's HTTPS certificate, and the
    // server's certificate and key.
    const std::string dev = QUARNEL_DEV_CERTIFICATE_DIR;
    Write("catalog.txt",
          "[entry]\nproduct = AB\nedition = C\nlanguage = en\nplatform = win32\n"
          "name = Test\ninstaller = setup.exe\n");
    std::filesystem::create_directories(folder_ / "installers");
    std::filesystem::create_directories(folder_ / "reports");
    // The service stamps with the same tsa identity the in-process tests use, so its tokens chain
    // to the root that Verify trusts.
    WriteIdentity("service-tsa", Pki::Get().tsa);
    testing::BackgroundChild service(
        {QUARNEL_DEVSERVICE_EXECUTABLE, "--catalog", folder_ / "catalog.txt", "--installers",
         folder_ / "installers", "--reports", folder_ / "reports", "--private-key",
         QUARNEL_SESSION_KEY_PAIR_FILE, "--certificate", dev + "/server.pem", "--certificate-key",
         dev + "/server.key", "--lifetime", "120", "--tsa-certificate", folder_ / "service-tsa.pem",
         "--tsa-key", folder_ / "service-tsa.key"});
    // The service's first output line is "listening on " followed by its base address; 13 is the
    // length of that prefix.
    const std::string line = service.ReadLine();
    ASSERT_EQ(line.rfind("listening on ", 0), 0u) << line;
    const std::string base = line.substr(13);

    WriteIdentity("signer", Pki::Get().signer);
    Write("payload.bin", "installer payload");
    // The sign executable asks for its token over HTTPS at the service's /tsa path.
    const testing::ChildResult signing = testing::RunChild(
        {QUARNEL_SIGN_EXECUTABLE, "--key", folder_ / "signer.key", "--cert", folder_ / "signer.pem",
         "--timestamp-url", base + "/tsa", "--timestamp-ca", dev + "/dev-ca.pem",
         folder_ / "payload.bin", folder_ / "signed.bin"});
    ASSERT_EQ(signing.exitCode, 0);

    const std::vector<uint8_t> der =
        testing::SignatureOfLayout(testing::ReadFile(folder_ / "signed.bin"));
    EXPECT_FALSE(TokenOf(der).empty());
    EXPECT_EQ(Verify(der), 0u);
}

}  // namespace
}  // namespace quarnel
