// The signer tool and the signed layout against an implementation that is not ours (the openssl
// command), both ways, and the verifier's memory on a large file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "TestCertificates.h"
#include "TestSigning.h"
#include "platform/InstallerSignature.h"
#include "platform/ScopedFd.h"
#include "support/TemporaryFolder.h"

namespace quarnel {
namespace {

using testing::ChildResult;
using testing::Identity;
using testing::Pki;
using testing::RunChild;

// Paths of the signer tool and of the openssl command, given to the build as macros.
const std::string kSigner = QUARNEL_SIGN_EXECUTABLE;
const std::string kOpenssl = QUARNEL_OPENSSL_EXECUTABLE;

class QuarnelSignTest : public ::testing::Test {
  protected:
    // Writes the trust anchors, three signing identities (key and certificate each), the
    // intermediate certificate that "deep" is issued under, and the payload into the per-test
    // folder.
    void SetUp() override {
        const Pki& pki = Pki::Get();
        anchors_ = Write("anchors.pem", pki.anchors);
        WriteIdentity("signer", pki.signer);
        WriteIdentity("other", pki.rsaSigner);
        WriteIdentity("deep", pki.underIntermediate);
        Write("chain.pem", testing::PemOf(pki.intermediate.certificate.get()));
        Write("payload.bin", payload_);
    }

    // Returns the full path, which lets SetUp keep the anchors file's path for Verify.
    std::string Write(const std::string& name, const std::string& content) {
        testing::WriteFile(folder_ / name, content);
        return folder_ / name;
    }

    void WriteIdentity(const std::string& name, const Identity& identity) {
        Write(name + ".pem", testing::PemOf(identity.certificate.get()));
        Write(name + ".key", testing::PemOf(identity.key.get()));
    }

    std::string Read(const std::string& name) const {
        const std::vector<uint8_t> bytes = testing::ReadFile(folder_ / name);
        return std::string(bytes.begin(), bytes.end());
    }

    // Builds "signer --key K --cert C [extra...] in out", with the identity files, input and
    // output all resolved inside the test folder.
    ChildResult Sign(const std::string& identity, const std::string& in, const std::string& out,
                     std::vector<std::string> extra = {}) {
        std::vector<std::string> arguments = {kSigner, "--key", folder_ / (identity + ".key"),
                                              "--cert", folder_ / (identity + ".pem")};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        arguments.push_back(folder_ / in);
        arguments.push_back(folder_ / out);
        return RunChild(arguments);
    }

    // The signer prints one line holding the result code and its name, such as "0 OK\n"; callers
    // check the exit code separately.
    ChildResult Verify(const std::string& name) {
        return RunChild({kSigner, "--verify", "--anchors", anchors_, folder_ / name});
    }

    // Splits a signed file into its payload and DER signature files, "<name>.payload" and
    // "<name>.der", reading the layout by hand.
    void Split(const std::string& name) {
        // The layout is the payload, the DER signature, a 4-byte big-endian signature length, then
        // the 29-byte marker line, so a valid file has at least 33 bytes.
        const std::string file = Read(name);
        ASSERT_GE(file.size(), 33u);
        ASSERT_EQ(file.substr(file.size() - 29), "~Quarnel signature appended~\n");
        size_t length = 0;
        // Reads the 4 length bytes big-endian: the bytes 00 00 01 F4 give 500.
        for (size_t i = file.size() - 33; i < file.size() - 29; ++i) {
            length = (length << 8) | static_cast<uint8_t>(file[i]);
        }
        // The length must leave room before the 33-byte trailer, or payloadSize would wrap below
        // zero.
        ASSERT_LE(length, file.size() - 33);
        const size_t payloadSize = file.size() - 33 - length;
        Write(name + ".payload", file.substr(0, payloadSize));
        Write(name + ".der", file.substr(payloadSize, length));
    }

    testing::TemporaryFolder folder_;
    std::string anchors_;
    // The NUL and CR LF near the start would change under any text-mode or NUL-terminated
    // handling, and the filler brings the payload to 100006 bytes.
    const std::string payload_ = std::string("MZ\0\r\n", 5) + std::string(100000, 'p') + "\n";
};

// openssl makes a detached binary CMS signature in DER with SHA-256, and SignedLayout appends it
// to the payload in the signer's layout, which Verify must accept.
TEST_F(QuarnelSignTest, FileSignedByOpensslVerifies) {
    ASSERT_EQ(
        RunChild({kOpenssl, "cms", "-sign", "-binary", "-md", "sha256", "-nosmimecap", "-outform",
                  "DER", "-signer", folder_ / "signer.pem", "-inkey", folder_ / "signer.key", "-in",
                  folder_ / "payload.bin", "-out", folder_ / "openssl.der"})
            .exitCode,
        0);
    const std::vector<uint8_t> der = testing::ReadFile(folder_ / "openssl.der");
    Write("signed.bin", testing::SignedLayout(payload_, der));

    const ChildResult result = Verify("signed.bin");
    EXPECT_EQ(result.output, "0 OK\n");
    EXPECT_EQ(result.exitCode, 0);
}

TEST_F(QuarnelSignTest, FileSignedByQuarnelSignVerifiesWithOpenssl) {
    ASSERT_EQ(
        Sign("deep", "payload.bin", "signed.bin", {"--chain", folder_ / "chain.pem"}).exitCode, 0);
    Split("signed.bin");
    EXPECT_EQ(Read("signed.bin.payload"), payload_);
    // openssl gets only the anchors as -CAfile, so it can reach the deep signer only through
    // certificates carried in the signature itself; -purpose any turns off its purpose check.
    const ChildResult openssl =
        RunChild({kOpenssl, "cms", "-verify", "-binary", "-purpose", "any", "-inform", "DER", "-in",
                  folder_ / "signed.bin.der", "-content", folder_ / "signed.bin.payload", "-CAfile",
                  anchors_, "-out", folder_ / "content.out"});
    EXPECT_EQ(openssl.exitCode, 0);
    EXPECT_EQ(Read("content.out"), payload_);
    EXPECT_EQ(Verify("signed.bin").output, "0 OK\n");
}

TEST_F(QuarnelSignTest, VerifyPrintsTheCodeAndItsName) {
    // A file with no trailer gives TRUST_E_NOSIGNATURE and exit code 1.
    const ChildResult unsigned_ = Verify("payload.bin");
    EXPECT_EQ(unsigned_.output, "0x800B0100 TRUST_E_NOSIGNATURE\n");
    EXPECT_EQ(unsigned_.exitCode, 1);

    ASSERT_EQ(Sign("signer", "payload.bin", "signed.bin").exitCode, 0);
    std::string changed = Read("signed.bin");
    // Byte 10 lies inside the payload, so the signature stays readable but the digest no longer
    // matches.
    changed[10] ^= 1;
    Write("changed.bin", changed);
    EXPECT_EQ(Verify("changed.bin").output, "0x80096010 TRUST_E_BAD_DIGEST\n");
    EXPECT_EQ(Verify("changed.bin").exitCode, 1);
    // --verify with no file is a usage error with exit code 2, apart from the verification
    // failures, which exit with 1.
    EXPECT_EQ(RunChild({kSigner, "--verify"}).exitCode, 2);
}

// A plain build trusts its development code-signing root, and its development signing
// certificate is issued under it.
TEST_F(QuarnelSignTest, DevelopmentCertificateVerifiesAgainstTheBuildsAnchors) {
    const std::string dev = QUARNEL_DEV_CERTIFICATE_DIR;
    if (!std::filesystem::exists(dev + "/code-signing.pem")) {
        GTEST_SKIP() << "not a development build";
    }
    ASSERT_EQ(RunChild({kSigner, "--key", dev + "/code-signing.key", "--cert",
                        dev + "/code-signing.pem", folder_ / "payload.bin", folder_ / "signed.bin"})
                  .exitCode,
              0);
    // Without --anchors the signer uses the anchors built into it, and the in-process verifier
    // agrees by returning 0.
    const ChildResult result = RunChild({kSigner, "--verify", folder_ / "signed.bin"});
    EXPECT_EQ(result.output, "0 OK\n");
    EXPECT_EQ(VerifyInstallerSignature(folder_ / "signed.bin"), 0u);
}

TEST_F(QuarnelSignTest, SigningAgainReplacesTheSignature) {
    ASSERT_EQ(::chmod((folder_ / "payload.bin").c_str(), 0751), 0);
    ASSERT_EQ(Sign("signer", "payload.bin", "signed.bin").exitCode, 0);
    // Signing an already signed file replaces its trailer instead of treating the old trailer as
    // payload, as the split payload below shows.
    ASSERT_EQ(Sign("other", "signed.bin", "signed.bin").exitCode, 0);  // in place

    Split("signed.bin");
    EXPECT_EQ(Read("signed.bin.payload"), payload_);
    CmsPtr cms = testing::CmsOf(testing::ReadFile(folder_ / "signed.bin.der"));
    ASSERT_TRUE(cms);
    STACK_OF(CMS_SignerInfo)* signers = CMS_get0_SignerInfos(cms.get());
    // Exactly one signer remains, the RSA identity written as "other".
    ASSERT_EQ(sk_CMS_SignerInfo_num(signers), 1);
    EXPECT_EQ(CMS_SignerInfo_cert_cmp(sk_CMS_SignerInfo_value(signers, 0),
                                      Pki::Get().rsaSigner.certificate.get()),
              0);
    EXPECT_EQ(Verify("signed.bin").output, "0 OK\n");
    // The input's 0751 mode carries over to the signed output.
    EXPECT_EQ(testing::ModeOf(folder_ / "signed.bin"), 0751);
}

TEST_F(QuarnelSignTest, FailuresLeaveNothingWritten) {
    Write("output.bin", "old content");
    // The input for the "damaged trailer" case comes from SignedLayout with a 10-byte signature
    // and a third argument of 5000000, and the signer must refuse it.
    std::string damaged = testing::SignedLayout(payload_, std::vector<uint8_t>(10, 1), 5000000);
    Write("damaged.bin", damaged);
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
    };
    const std::string f = folder_.path() + "/";
    const Case cases[] = {
        {"missing key", {"--key", f + "none.key", "--cert", f + "signer.pem", f + "payload.bin"}},
        {"key of another certificate",
         {"--key", f + "other.key", "--cert", f + "signer.pem", f + "payload.bin"}},
        {"missing certificate",
         {"--key", f + "signer.key", "--cert", f + "none.pem", f + "payload.bin"}},
        {"missing chain",
         {"--key", f + "signer.key", "--cert", f + "signer.pem", "--chain", f + "none.pem",
          f + "payload.bin"}},
        {"missing input", {"--key", f + "signer.key", "--cert", f + "signer.pem", f + "none.bin"}},
        {"input is a folder", {"--key", f + "signer.key", "--cert", f + "signer.pem", f}},
        {"damaged trailer",
         {"--key", f + "signer.key", "--cert", f + "signer.pem", f + "damaged.bin"}},
        {"timestamp authority unreachable",
         {"--key", f + "signer.key", "--cert", f + "signer.pem", "--timestamp-url",
          "http://127.0.0.1:9/tsa", f + "payload.bin"}},
    };
    // Each case must exit with 1 and leave the existing output.bin as it was, whether the failure
    // lies in the key, certificate, chain, input or timestamp request to a closed loopback port.
    for (const Case& each : cases) {
        std::vector<std::string> arguments = {kSigner};
        arguments.insert(arguments.end(), each.arguments.begin(), each.arguments.end());
        arguments.push_back(f + "output.bin");
        EXPECT_EQ(RunChild(arguments).exitCode, 1) << each.name;
        EXPECT_EQ(Read("output.bin"), "old content") << each.name;
    }
    // An output inside a missing folder also fails.
    EXPECT_EQ(Sign("signer", "payload.bin", "missing-folder/output.bin").exitCode, 1);
    // No file whose name starts with ".quarnel-" may remain after the failures; rfind(prefix, 0)
    // returns 0 only for such a name.
    for (const auto& entry : std::filesystem::directory_iterator(folder_.path())) {
        EXPECT_NE(entry.path().filename().string().rfind(".quarnel-", 0), 0u) << entry.path();
    }
}

// The verifier streams the payload: a 2 GiB payload costs no more memory than a small one. The
// payload is a sparse file, signed by openssl; the peak is the verifying child's own.
TEST_F(QuarnelSignTest, LargePayloadVerifiesInFlatMemory) {
    // Makes a sparse file of `size` zero bytes and signs it with openssl, then writes the
    // signature and trailer at offset `size`, so the file gets the signed layout without its
    // payload blocks ever being written.
    const auto signSparse = [this](const std::string& name, off_t size) {
        const std::string path = folder_ / name;
        ScopedFd file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
        ASSERT_EQ(::ftruncate(file.get(), size), 0);
        ASSERT_EQ(RunChild({kOpenssl, "cms", "-sign", "-binary", "-md", "sha256", "-nosmimecap",
                            "-outform", "DER", "-signer", folder_ / "signer.pem", "-inkey",
                            folder_ / "signer.key", "-in", path, "-out", path + ".der"})
                      .exitCode,
                  0);
        const std::vector<uint8_t> der = testing::ReadFile(path + ".der");
        // An empty payload makes SignedLayout return only the signature and trailer.
        const std::string tail = testing::SignedLayout("", der);
        ASSERT_EQ(::pwrite(file.get(), tail.data(), tail.size(), size),
                  static_cast<ssize_t>(tail.size()));
    };
    signSparse("small.bin", 1 << 20);
    signSparse("large.bin", off_t{2} << 30);

    const ChildResult small = Verify("small.bin");
    const ChildResult large = Verify("large.bin");
    EXPECT_EQ(small.output, "0 OK\n");
    EXPECT_EQ(large.output, "0 OK\n");
    // Verifying the 2 GiB file must peak below 64 MiB, and its peak may exceed the 1 MiB run's by
    // less than 4 MiB.
    EXPECT_LT(large.peakKibibytes, 64 * 1024);
    EXPECT_LT(large.peakKibibytes - small.peakKibibytes, 4 * 1024)
        << "small: " << small.peakKibibytes << " KiB, large: " << large.peakKibibytes << " KiB";
}

}  // namespace
}  // namespace quarnel
