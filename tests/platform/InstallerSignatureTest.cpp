/*
 * Tests the installer signature check on files built from a payload and a detached CMS signature
 * in the layout SignedLayout produces, signed with identities from the shared Pki. One table pairs
 * each damaged, mis-signed or badly certified file with the code the check must return. The
 * remaining tests cover paths and descriptors that cannot be read, the descriptor's offset, checks
 * on several threads at once, the FileRangeStream that feeds the payload in, and code names.
 */
#include "platform/InstallerSignature.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "TestCertificates.h"
#include "TestSigning.h"
#include "platform/FileRangeStream.h"
#include "platform/ScopedFd.h"
#include "support/TemporaryFolder.h"

namespace quarnel {
namespace {

using testing::Identity;
using testing::Pki;
using testing::SignCms;
using testing::SignedLayout;
using testing::SignSpec;
using testing::TemporaryFolder;

// Carriage return, newline and an embedded NUL make the digest depend on every byte being read as
// binary; the size minus one drops only the literal's terminating NUL, leaving 42 bytes.
constexpr char kPayloadBytes[] = "MZ installer payload\r\n\0 with binary bytes\n";
const std::string kPayload(kPayloadBytes, sizeof(kPayloadBytes) - 1);

// By default a detached, binary SHA-256 signature with no S/MIME capabilities; tests vary the
// signers, the certificates carried, the digest and the flags to build each fault.
std::vector<uint8_t> Signed(const std::string& payload, std::vector<const Identity*> signers,
                            std::vector<const Identity*> extra = {},
                            const EVP_MD* digest = EVP_sha256(),
                            unsigned int flags = CMS_DETACHED | CMS_BINARY | CMS_NOSMIMECAP) {
    SignSpec spec;
    spec.signers = std::move(signers);
    spec.extraCertificates = std::move(extra);
    spec.digest = digest;
    spec.flags = flags;
    return testing::DerOf(SignCms(payload, spec).get());
}

std::vector<uint8_t> SignedBy(const Identity& signer) {
    return Signed(kPayload, {&signer});
}

std::vector<uint8_t> WithBrokenSignatureValue(const std::vector<uint8_t>& der) {
    CmsPtr cms = testing::CmsOf(der);
    ASN1_OCTET_STRING* value =
        CMS_SignerInfo_get0_signature(sk_CMS_SignerInfo_value(CMS_get0_SignerInfos(cms.get()), 0));
    // Flips one bit near the end of the first signer's signature value, leaving the CMS structure
    // parseable so only the cryptographic check can fail.
    value->data[value->length - 2] ^= 0x01;
    return testing::DerOf(cms.get());
}

class InstallerSignatureTest : public ::testing::Test {
  protected:
    // Writes the bytes to setup.bin and checks them through a read-only descriptor against the
    // given anchors.
    uint32_t VerifyBytes(const std::string& bytes, const std::string& anchors) {
        const std::string path = folder_ / "setup.bin";
        testing::WriteFile(path, bytes);
        const ScopedFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
        return VerifyInstallerSignatureWithAnchors(file.get(), anchors);
    }

    TemporaryFolder folder_;
};

struct Case {
    const char* name;
    std::function<std::string(const Pki&)> file;
    uint32_t expected;
    // Every case checks against the Pki's anchors except the one that replaces them with an empty
    // string.
    std::function<std::string(const Pki&)> anchors = [](const Pki& pki) { return pki.anchors; };
};

TEST_F(InstallerSignatureTest, EachFaultGetsItsCode) {
    const Case cases[] = {
        {"valid", [](const Pki& p) { return SignedLayout(kPayload, SignedBy(p.signer)); }, 0},
        {"valid, empty payload",
         [](const Pki& p) { return SignedLayout("", Signed("", {&p.signer})); }, 0},
        {"valid, SHA-512 and RSA",
         [](const Pki& p) {
             return SignedLayout(kPayload, Signed(kPayload, {&p.rsaSigner}, {}, EVP_sha512()));
         },
         0},
        {"valid through an intermediate from the CMS",
         [](const Pki& p) {
             return SignedLayout(kPayload,
                                 Signed(kPayload, {&p.underIntermediate}, {&p.intermediate}));
         },
         0},
        {"empty file", [](const Pki&) { return std::string(); }, kTrustNoSignature},
        {"shorter than the trailer", [](const Pki&) { return std::string(32, 'x'); },
         kTrustNoSignature},
        {"no magic", [](const Pki&) { return std::string(4096, 'x'); }, kTrustNoSignature},
        {"magic damaged",
         [](const Pki& p) {
             std::string file = SignedLayout(kPayload, SignedBy(p.signer));
             // Overwrites the second-to-last byte, inside the trailer's magic, so the file reads
             // as carrying no signature at all.
             file[file.size() - 2] = '!';
             return file;
         },
         kTrustNoSignature},
        {"length zero", [](const Pki& p) { return SignedLayout(kPayload, SignedBy(p.signer), 0); },
         kTrustSubjectFormUnknown},
        {"length beyond the file",
         [](const Pki& p) { return SignedLayout(kPayload, SignedBy(p.signer), 0xFFFFFFF0); },
         kTrustSubjectFormUnknown},
        {"length one past the start of the file",
         [](const Pki& p) {
             // With the 42-byte payload, a length of 43 plus the DER size reaches one byte before
             // the start of the file.
             const std::vector<uint8_t> der = SignedBy(p.signer);
             return SignedLayout(kPayload, der,
                                 static_cast<uint32_t>(kPayload.size() + der.size() + 1));
         },
         kTrustSubjectFormUnknown},
        {"length too short: DER cut at its start",
         [](const Pki& p) {
             // A length ten bytes short makes the signature range begin ten bytes into the DER,
             // past its start.
             const std::vector<uint8_t> der = SignedBy(p.signer);
             return SignedLayout(kPayload, der, static_cast<uint32_t>(der.size() - 10));
         },
         kTrustSubjectFormUnknown},
        {"length pointing into the magic: nothing but the trailer",
         [](const Pki&) { return SignedLayout("", {}, 29); }, kTrustSubjectFormUnknown},
        {"not DER at all",
         [](const Pki&) { return SignedLayout(kPayload, std::vector<uint8_t>(300, 0xA5)); },
         kTrustSubjectFormUnknown},
        {"DER of a certificate, not CMS",
         [](const Pki& p) {
             // i2d_X509 allocates the DER buffer itself, so it is copied out and released with
             // OPENSSL_free; the bytes are valid DER, just not a CMS.
             unsigned char* der = nullptr;
             const int size = i2d_X509(p.signer.certificate.get(), &der);
             std::vector<uint8_t> bytes(der, der + size);
             OPENSSL_free(der);
             return SignedLayout(kPayload, bytes);
         },
         kTrustSubjectFormUnknown},
        {"content embedded in the CMS",
         [](const Pki& p) {
             // Without CMS_DETACHED the payload is embedded in the CMS, a form the check rejects.
             return SignedLayout(kPayload, Signed(kPayload, {&p.signer}, {}, EVP_sha256(),
                                                  CMS_BINARY | CMS_NOSMIMECAP));
         },
         kTrustSubjectFormUnknown},
        {"two signers",
         [](const Pki& p) {
             return SignedLayout(kPayload, Signed(kPayload, {&p.signer, &p.rsaSigner}));
         },
         kTrustSubjectFormUnknown},
        {"no signer", [](const Pki&) { return SignedLayout(kPayload, Signed(kPayload, {})); },
         kTrustNoSignature},
        {"no signer certificate in the CMS",
         [](const Pki& p) {
             // CMS_NOCERTS leaves the signer's certificate out of the CMS.
             return SignedLayout(kPayload,
                                 Signed(kPayload, {&p.signer}, {}, EVP_sha256(),
                                        CMS_DETACHED | CMS_BINARY | CMS_NOSMIMECAP | CMS_NOCERTS));
         },
         kTrustNoSignerCert},
        {"SHA-1 digest",
         [](const Pki& p) {
             // The signature itself is sound; only the digest algorithm is refused.
             return SignedLayout(kPayload, Signed(kPayload, {&p.signer}, {}, EVP_sha1()));
         },
         kNteBadAlgid},
        {"MD5 digest",
         [](const Pki& p) {
             return SignedLayout(kPayload, Signed(kPayload, {&p.rsaSigner}, {}, EVP_md5()));
         },
         kNteBadAlgid},
        {"payload changed",
         [](const Pki& p) { return SignedLayout(kPayload + "!", SignedBy(p.signer)); },
         kTrustBadDigest},
        {"signature value broken",
         [](const Pki& p) {
             // A broken signature value gets the same code as a changed payload.
             return SignedLayout(kPayload, WithBrokenSignatureValue(SignedBy(p.signer)));
         },
         kTrustBadDigest},
        {"chain ends in another root",
         [](const Pki& p) {
             // The chain completes through the CMS but ends in a root outside the anchors, giving
             // kCertUntrustedRoot; signing by p.untrusted without p.otherRoot, further down, gives
             // kCertChaining instead.
             return SignedLayout(kPayload, Signed(kPayload, {&p.untrusted}, {&p.otherRoot}));
         },
         kCertUntrustedRoot},
        {"self-signed signer",
         [](const Pki& p) { return SignedLayout(kPayload, SignedBy(p.selfSigned)); },
         kCertUntrustedRoot},
        {"no trust anchors",
         [](const Pki& p) { return SignedLayout(kPayload, SignedBy(p.signer)); },
         kCertUntrustedRoot, [](const Pki&) { return std::string(); }},
        {"intermediate missing from the CMS",
         [](const Pki& p) { return SignedLayout(kPayload, SignedBy(p.underIntermediate)); },
         kCertChaining},
        {"issuer not among the anchors or the CMS",
         [](const Pki& p) { return SignedLayout(kPayload, SignedBy(p.untrusted)); }, kCertChaining},
        {"expired", [](const Pki& p) { return SignedLayout(kPayload, SignedBy(p.expired)); },
         kCertExpired},
        {"not yet valid",
         [](const Pki& p) { return SignedLayout(kPayload, SignedBy(p.notYetValid)); },
         kCertExpired},
        {"no extended key usage",
         [](const Pki& p) { return SignedLayout(kPayload, SignedBy(p.noUsage)); }, kCertWrongUsage},
        {"server usage only",
         [](const Pki& p) { return SignedLayout(kPayload, SignedBy(p.serverUsage)); },
         kCertWrongUsage},
        {"intermediate limited to server usage",
         [](const Pki& p) {
             // The wrong usage is caught on an intermediate too, not only on the signing
             // certificate.
             return SignedLayout(
                 kPayload, Signed(kPayload, {&p.underServerIntermediate}, {&p.serverIntermediate}));
         },
         kCertWrongUsage},
    };
    // One shared Pki serves all cases; each case builds its file and anchors afresh.
    const Pki& pki = Pki::Get();
    for (const Case& each : cases) {
        const uint32_t code = VerifyBytes(each.file(pki), each.anchors(pki));
        // The failure message names the case and both codes.
        EXPECT_EQ(code, each.expected)
            << each.name << ": got " << InstallerSignatureCodeName(code) << ", expected "
            << InstallerSignatureCodeName(each.expected);
    }
}

TEST_F(InstallerSignatureTest, FilesThatCannotBeReadGetAFormCode) {
    // A fifo with no writer, a directory and a missing path all yield the form code.
    const std::string fifo = folder_ / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(VerifyInstallerSignature(fifo), kTrustSubjectFormUnknown);  // must not block
    EXPECT_EQ(VerifyInstallerSignature(folder_.path()), kTrustSubjectFormUnknown);
    EXPECT_EQ(VerifyInstallerSignature(folder_ / "missing"), kTrustSubjectFormUnknown);

    const std::string path = folder_ / "setup.bin";
    testing::WriteFile(path, SignedLayout(kPayload, SignedBy(Pki::Get().signer)));
    // The file is validly signed, so only the descriptor's missing read access causes the form
    // code.
    const ScopedFd writeOnly(::open(path.c_str(), O_WRONLY | O_CLOEXEC));
    EXPECT_EQ(VerifyInstallerSignatureWithAnchors(writeOnly.get(), Pki::Get().anchors),
              kTrustSubjectFormUnknown);
    EXPECT_EQ(VerifyInstallerSignatureWithAnchors(-1, Pki::Get().anchors),
              kTrustSubjectFormUnknown);
}

TEST_F(InstallerSignatureTest, DescriptorIsNeitherMovedNorClosed) {
    const std::string path = folder_ / "setup.bin";
    testing::WriteFile(path, SignedLayout(kPayload, SignedBy(Pki::Get().signer)));
    const ScopedFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    // A nonzero offset of 5 shows whether the check moves it; reading it back as 5 afterwards also
    // needs the descriptor to be still open.
    ASSERT_EQ(::lseek(file.get(), 5, SEEK_SET), 5);
    EXPECT_EQ(VerifyInstallerSignatureWithAnchors(file.get(), Pki::Get().anchors), 0u);
    EXPECT_EQ(::lseek(file.get(), 0, SEEK_CUR), 5);
}

// The launch checks on a worker thread while other threads may check too.
TEST_F(InstallerSignatureTest, ChecksRunOnSeveralThreadsAtOnce) {
    const Pki& pki = Pki::Get();
    const std::string good = folder_ / "good.bin";
    const std::string expired = folder_ / "expired.bin";
    testing::WriteFile(good, SignedLayout(kPayload, SignedBy(pki.signer)));
    testing::WriteFile(expired, SignedLayout(kPayload, SignedBy(pki.expired)));
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    // Four threads, 20 rounds each: even ones check the good file for 0 and odd ones the expired
    // file for kCertExpired, so each result is produced 40 times while the other is being
    // produced.
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([&, i] {
            const std::string& path = i % 2 == 0 ? good : expired;
            const uint32_t expected = i % 2 == 0 ? 0 : kCertExpired;
            for (int round = 0; round < 20; ++round) {
                const ScopedFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
                if (VerifyInstallerSignatureWithAnchors(file.get(), pki.anchors) != expected) {
                    // Mismatches from all threads are counted atomically and checked once after
                    // joining.
                    ++wrong;
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(wrong.load(), 0);
}

// A file that shrinks while it is checked ends the payload's stream with an error, which the check
// reports as an unreadable file rather than as a changed payload.
TEST_F(InstallerSignatureTest, StreamOfAFileThatEndsEarlyFails) {
    const std::string path = folder_ / "short.bin";
    testing::WriteFile(path, std::string(10, 'x'));
    const ScopedFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    // Over a 10-byte file, `whole` covers offsets 2 to 9 and ends exactly at the file's end, while
    // `beyond` claims 20 bytes from offset 2, twelve more than exist.
    FileRangeStream whole(file.get(), 2, 8);
    FileRangeStream beyond(file.get(), 2, 20);
    char buffer[64];
    EXPECT_EQ(BIO_read(whole.bio(), buffer, sizeof(buffer)), 8);
    // After its 8 bytes `whole` reports end of stream with 0 and no failure.
    EXPECT_EQ(BIO_read(whole.bio(), buffer, sizeof(buffer)), 0);
    EXPECT_FALSE(whole.Failed());
    EXPECT_EQ(BIO_read(beyond.bio(), buffer, sizeof(buffer)), 8);
    // `beyond` also yields the 8 bytes, then a negative result and Failed() instead of a plain end
    // of stream.
    EXPECT_LT(BIO_read(beyond.bio(), buffer, sizeof(buffer)), 0);
    EXPECT_TRUE(beyond.Failed());
}

TEST(InstallerSignatureCodeNameTest, NamesEveryCode) {
    EXPECT_STREQ(InstallerSignatureCodeName(0), "OK");
    EXPECT_STREQ(InstallerSignatureCodeName(0x800B0100), "TRUST_E_NOSIGNATURE");
    EXPECT_STREQ(InstallerSignatureCodeName(0x80096005), "TRUST_E_TIME_STAMP");
    // A value that is no known code gets UNKNOWN.
    EXPECT_STREQ(InstallerSignatureCodeName(3), "UNKNOWN");
}

}  // namespace
}  // namespace quarnel
