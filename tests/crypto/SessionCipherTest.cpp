/*
 * Checks SessionCipher against openssl as an independent implementation. It covers RSA wrapping of
 * the session key with 1024- and 2048-bit pairs, AES-128-CBC payloads with PKCS #7 padding in both
 * directions, UTF-8 decoding of decrypted text, rejection of bad payloads and key blobs,
 * EscapeForQuery, and the process-wide Instance that wraps for the build's key pair.
 * SetUpTestSuite creates the tool and both key pairs once, and every TEST_F shares them through
 * static pointers. Helpers reuse fixed file names in the scratch folder, so each one writes, runs
 * and reads before the next helper starts.
 */
#include "crypto/SessionCipher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <thread>

#include "crypto/OpenSslTool.h"
#include "settings/BuildSettings.h"
#include "text/Base64.h"

namespace quarnel {
namespace {

using testing::Base64Bytes;
using testing::Bytes;
using testing::Hex;
using testing::OpenSslTool;
using testing::TestKeyPair;

// The tests expect a cipher made from kMaterial to use kKey, its first 16 bytes, as the session
// key. The openssl runs also use kKey as the IV.
constexpr char kMaterial[] = "0123456789abcdef0123456789abcdef";
const std::vector<uint8_t> kKey = Bytes("0123456789abcdef");

// The key data blob that carries `key`.
std::vector<uint8_t> KeyDataBlob(uint32_t magic, uint32_t version,
                                 const std::vector<uint8_t>& key) {
    // Three 32-bit little-endian fields and then the key. A 16-byte key gives 12 + 16 = 28 bytes,
    // which is why the 27-byte "short" case is one byte too few.
    std::vector<uint8_t> blob;
    for (const uint32_t field : {magic, version, static_cast<uint32_t>(key.size())}) {
        for (int i = 0; i < 4; ++i) {
            // Byte i of the field, lowest byte first.
            blob.push_back(static_cast<uint8_t>(field >> (8 * i)));
        }
    }
    blob.insert(blob.end(), key.begin(), key.end());
    return blob;
}

class SessionCipherTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // Allocated on the heap and kept across tests, so key generation runs once per suite and
        // not per test.
        tool_ = new OpenSslTool();
        keys_ = new std::map<int, TestKeyPair>();
        for (const int bits : {1024, 2048}) {
            (*keys_)[bits] = MakeKeyPair(*tool_, bits, "rsa" + std::to_string(bits));
        }
    }
    static void TearDownTestSuite() {
        delete keys_;
        delete tool_;
    }

    // at() throws for any size other than the 1024 and 2048 made in setup.
    static const TestKeyPair& Keys(int bits) { return keys_->at(bits); }

    // What openssl makes of the wrapped-key text with the private key.
    static std::vector<uint8_t> OpenWithOpenSsl(const WideString& wrapped, int bits) {
        // The wrapped text is Base64-decoded to raw RSA ciphertext before openssl decrypts it with
        // the PEM private key.
        OpenSslTool::WriteFile(tool_->Path("wrapped"), Base64Bytes(wrapped));
        EXPECT_TRUE(tool_->Run({"pkeyutl", "-decrypt", "-inkey", Keys(bits).pemPath, "-in",
                                tool_->Path("wrapped"), "-out", tool_->Path("opened")}));
        return OpenSslTool::ReadFile(tool_->Path("opened"));
    }

    // The wrapped-key text that openssl makes of `blob` with the public key.
    static WideString WrapWithOpenSsl(const std::vector<uint8_t>& blob, int bits) {
        // The reverse of OpenWithOpenSsl: openssl encrypts the raw blob with the PEM key, and the
        // result is returned as Base64 text the way the cipher takes it.
        OpenSslTool::WriteFile(tool_->Path("blob"), blob);
        EXPECT_TRUE(tool_->Run({"pkeyutl", "-encrypt", "-inkey", Keys(bits).pemPath, "-in",
                                tool_->Path("blob"), "-out", tool_->Path("wrapped")}));
        const std::vector<uint8_t> wrapped = OpenSslTool::ReadFile(tool_->Path("wrapped"));
        return Base64Encode(wrapped.data(), wrapped.size());
    }

    // openssl's AES-128-CBC of `in` with key `key` and the IV of kMaterial.
    static std::vector<uint8_t> AesWithOpenSsl(bool encrypt, const std::vector<uint8_t>& in,
                                               const std::vector<uint8_t>& key,
                                               bool padding = true) {
        OpenSslTool::WriteFile(tool_->Path("aes-in"), in);
        // The IV is always kKey; only the key varies, which lets a test encrypt with a key other
        // than the session key.
        std::vector<std::string> arguments = {"enc",
                                              encrypt ? "-e" : "-d",
                                              "-aes-128-cbc",
                                              "-K",
                                              Hex(key),
                                              "-iv",
                                              Hex(kKey),
                                              "-in",
                                              tool_->Path("aes-in"),
                                              "-out",
                                              tool_->Path("aes-out")};
        if (!padding) {
            // Without padding the tests can build a block-aligned ciphertext whose last byte is
            // not valid PKCS #7.
            arguments.push_back("-nopad");
        }
        EXPECT_TRUE(tool_->Run(arguments));
        return OpenSslTool::ReadFile(tool_->Path("aes-out"));
    }

    static WideString Payload(const std::vector<uint8_t>& bytes) {
        return Base64Encode(bytes.data(), bytes.size());
    }

    // A cipher that holds the private key and the session key of kMaterial.
    static std::unique_ptr<SessionCipher> ServiceCipher(int bits) {
        // Built from the private blob, whose WrapSessionKey is expected to set up the session key;
        // a fresh cipher cannot encrypt payloads until a wrap has run.
        auto cipher = std::make_unique<SessionCipher>(Keys(bits).privateBlobText, kMaterial);
        EXPECT_FALSE(cipher->WrapSessionKey().IsEmpty());
        return cipher;
    }

    static OpenSslTool* tool_;
    static std::map<int, TestKeyPair>* keys_;
};

OpenSslTool* SessionCipherTest::tool_ = nullptr;
std::map<int, TestKeyPair>* SessionCipherTest::keys_ = nullptr;

// Two wraps of the same key must differ. Base64 text covers the whole modulus: 128 bytes give (128
// + 2) / 3 * 4 = 172 characters and 256 bytes give 344, with no line breaks. openssl must recover
// a key data blob of kKey, and a private-key cipher must unwrap it and exchange payloads both
// ways.
TEST_F(SessionCipherTest, WrapsTheKeyAsOpenSslOpensItForBothKeySizes) {
    for (const int bits : {1024, 2048}) {
        SCOPED_TRACE(bits);
        SessionCipher client(Keys(bits).publicBlobText, kMaterial);
        const WideString first = client.WrapSessionKey();
        const WideString second = client.WrapSessionKey();
        EXPECT_NE(first, second);  // random padding
        const size_t modulusLength = static_cast<size_t>(bits / 8);
        for (const WideString& wrapped : {first, second}) {
            EXPECT_EQ(wrapped.size(), (modulusLength + 2) / 3 * 4);
            EXPECT_EQ(wrapped.find_first_of(u"\r\n"), WideString::npos);
            EXPECT_EQ(Base64Bytes(wrapped).size(), modulusLength);
            EXPECT_EQ(OpenWithOpenSsl(wrapped, bits), KeyDataBlob(0x4d42444b, 1, kKey));

            SessionCipher service(Keys(bits).privateBlobText, kMaterial);
            EXPECT_TRUE(service.UnwrapSessionKey(wrapped));
            EXPECT_EQ(service.DecryptPayload(client.EncryptPayload(u"report")), u"report");
            EXPECT_EQ(client.DecryptPayload(service.EncryptPayload(u"answer")), u"answer");
        }
    }
}

TEST_F(SessionCipherTest, WrappedKeyOf1024BitsEscapesForTheQuery) {
    SessionCipher client(Keys(1024).publicBlobText, kMaterial);
    const WideString wrapped = client.WrapSessionKey();
    // 128 bytes are 42 full groups plus 2 bytes, so exactly one '=' ends the text at index 171 and
    // index 170 is data.
    ASSERT_EQ(wrapped.size(), 172u);
    EXPECT_EQ(wrapped.back(), u'=');
    EXPECT_NE(wrapped[170], u'=');

    const WideString escaped = EscapeForQuery(wrapped);
    EXPECT_EQ(escaped.find_first_of(u"/="), WideString::npos);
    EXPECT_EQ(escaped.substr(escaped.size() - 3), u"%3d");
    const auto slashes = std::count(wrapped.begin(), wrapped.end(), u'/');
    const auto pluses = std::count(wrapped.begin(), wrapped.end(), u'+');
    // Each '/' and the one '=' grow by 2 characters when escaped, while '+' is left as it is.
    EXPECT_EQ(escaped.size(), wrapped.size() + 2 * static_cast<size_t>(slashes + 1));
    EXPECT_EQ(std::count(escaped.begin(), escaped.end(), u'+'), pluses);
}

// Only '/' and '=' change, to lowercase "%2f" and "%3d". An existing '%' is not escaped, so "%2f"
// in the input passes through unchanged.
TEST(EscapeForQueryTest, EscapesSlashAndEqualsOnly) {
    const std::pair<const char16_t*, const char16_t*> cases[] = {
        {u"", u""},
        {u"ab+/cd==", u"ab+%2fcd%3d%3d"},
        {u"//", u"%2f%2f"},
        {u"%2f a&b", u"%2f a&b"},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(EscapeForQuery(text), expected);
    }
}

TEST_F(SessionCipherTest, PayloadsMatchOpenSslInBothDirections) {
    auto cipher = ServiceCipher(1024);
    for (const char* plain : {"", "fifteen bytes..", "exactly sixteen!",
                              "Product display name\nhttps://example.test/setup.bin\n"}) {
        SCOPED_TRACE(plain);
        const std::string text(plain);
        const WideString payload = cipher->EncryptPayload(WideString(text.begin(), text.end()));
        const std::vector<uint8_t> encrypted = Base64Bytes(payload);
        // PKCS #7 always adds 1 to 16 bytes.
        EXPECT_EQ(encrypted.size(), (text.size() / 16 + 1) * 16);
        EXPECT_EQ(AesWithOpenSsl(false, encrypted, kKey), Bytes(text));
        EXPECT_EQ(cipher->DecryptPayload(Payload(AesWithOpenSsl(true, Bytes(text), kKey))),
                  WideString(text.begin(), text.end()));
        // With a fixed key and IV, encrypting the same text twice must give the same payload.
        EXPECT_EQ(cipher->EncryptPayload(WideString(text.begin(), text.end())), payload);
    }
    // Null is treated as empty text: 16 bytes of padding, which is 24 Base64 characters.
    EXPECT_EQ(cipher->EncryptPayload(nullptr).size(), 24u);
    EXPECT_EQ(cipher->EncryptPayload(nullptr), cipher->EncryptPayload(u""));
}

// Bytes after the first zero are dropped, so a leading zero gives "". An invalid byte such as 0xFF
// becomes U+FFFD.
TEST_F(SessionCipherTest, DecryptedTextIsUtf8CutAtTheFirstZeroByte) {
    auto cipher = ServiceCipher(1024);
    const std::pair<std::string, const char16_t*> cases[] = {
        {"Gr\xC3\xBC\xC3\x9F"
         "e \xE6\x97\xA5\xE6\x9C\xAC",
         u"Grüße 日本"},
        {std::string("line one\0line two", 17), u"line one"},
        {std::string("\0rest", 5), u""},
        {"bad \xFF byte", u"bad \uFFFD byte"},
    };
    for (const auto& [plain, expected] : cases) {
        EXPECT_EQ(cipher->DecryptPayload(Payload(AesWithOpenSsl(true, Bytes(plain), kKey))),
                  expected);
    }
}

TEST_F(SessionCipherTest, DecryptRejectsPayloadsThatAreNotWholePaddedBlocks) {
    auto cipher = ServiceCipher(1024);
    const std::vector<uint8_t> badPadding =
        AesWithOpenSsl(true, Bytes(std::string("fifteen bytes..\0", 16)), kKey, false);
    const std::vector<uint8_t> good = AesWithOpenSsl(true, Bytes("some text"), kKey);
    const WideString cases[] = {
        u"not Base64!",
        u"QUJD",                                                      // 3 bytes
        Payload(std::vector<uint8_t>(good.begin(), good.end() - 1)),  // 15 bytes
        Payload(badPadding),
    };
    for (const WideString& payload : cases) {
        // Every rejection gives the empty text, the same result as decrypting an empty plaintext.
        EXPECT_EQ(cipher->DecryptPayload(payload), u"");
    }
    EXPECT_EQ(cipher->DecryptPayload(Payload(good)), u"some text");
}

TEST_F(SessionCipherTest, NoSessionKeyMeansNoPayloads) {
    const WideString validPayload = Payload(AesWithOpenSsl(true, Bytes("text"), kKey));
    const std::pair<const char*, SessionCipher*> ciphers[] = {
        // before any wrap
        {"fresh", new SessionCipher(Keys(1024).publicBlobText, kMaterial)},
        // key material shorter than a block
        {"short material", new SessionCipher(Keys(1024).publicBlobText, "0123456789abcde")},
        {"null material", new SessionCipher(Keys(1024).publicBlobText, nullptr)},
        // no RSA key to wrap with
        {"no key", new SessionCipher(u"AAAA", kMaterial)},
        {"not Base64", new SessionCipher(u"*", kMaterial)},
    };
    for (const auto& [name, raw] : ciphers) {
        SCOPED_TRACE(name);
        std::unique_ptr<SessionCipher> cipher(raw);
        // A fresh cipher skips the wrap, since wrapping would give it a session key. The others
        // are wrapped and must still fail: 15 characters of material are shorter than a block, and
        // "AAAA" decodes to bytes that are not a key.
        if (std::string(name) != "fresh") {
            EXPECT_EQ(cipher->WrapSessionKey(), u"");
        }
        EXPECT_EQ(cipher->EncryptPayload(u"text"), u"");
        EXPECT_EQ(cipher->DecryptPayload(validPayload), u"");
    }
}

TEST_F(SessionCipherTest, UnwrapTakesOnlyAnAes128KeyDataBlob) {
    const std::vector<uint8_t> otherKey = Bytes("fedcba9876543210");
    struct Case {
        const char* name;
        std::vector<uint8_t> blob;
        bool opens;
    };
    // Only the magic 0x4d42444b, version 1 and a 16-byte key are accepted.
    const Case cases[] = {
        {"other key", KeyDataBlob(0x4d42444b, 1, otherKey), true},
        {"wrong magic", KeyDataBlob(0x4d42444c, 1, otherKey), false},
        {"version 2", KeyDataBlob(0x4d42444b, 2, otherKey), false},
        {"AES-256 key", KeyDataBlob(0x4d42444b, 1, Bytes("fedcba9876543210fedcba9876543210")),
         false},
        {"short", std::vector<uint8_t>(27, 0), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new service for each case keeps a key from an earlier successful unwrap from carrying
        // over.
        auto service = ServiceCipher(2048);
        EXPECT_EQ(service->UnwrapSessionKey(WrapWithOpenSsl(c.blob, 2048)), c.opens);
        // The payload the sender of the key would make: its key, the shared IV.
        const WideString payload = Payload(AesWithOpenSsl(true, Bytes("answer"), otherKey));
        // After a successful unwrap otherKey replaces kKey. After a failed one kKey stays, so the
        // otherKey payload must decrypt to "".
        EXPECT_EQ(service->DecryptPayload(payload), c.opens ? u"answer" : u"");
    }
}

TEST_F(SessionCipherTest, FailedUnwrapKeepsTheSessionKey) {
    auto service = ServiceCipher(1024);
    const WideString payload = service->EncryptPayload(u"text");
    ASSERT_FALSE(payload.IsEmpty());
    const WideString wrappedForOtherKey =
        SessionCipher(Keys(2048).publicBlobText, kMaterial).WrapSessionKey();
    // Neither text that is not Base64 nor a key wrapped for the 2048-bit pair may replace the key
    // set up by ServiceCipher.
    for (const WideString& bad : {WideString(u"%%%"), wrappedForOtherKey}) {
        EXPECT_FALSE(service->UnwrapSessionKey(bad));
        EXPECT_EQ(service->DecryptPayload(payload), u"text");
    }
}

TEST_F(SessionCipherTest, OnlyThePrivateKeyUnwraps) {
    SessionCipher client(Keys(1024).publicBlobText, kMaterial);
    const WideString wrapped = client.WrapSessionKey();
    // A cipher holding only the public blob can wrap but cannot unwrap, even its own output.
    EXPECT_FALSE(client.UnwrapSessionKey(wrapped));
    EXPECT_TRUE(SessionCipher(Keys(1024).privateBlobText, kMaterial).UnwrapSessionKey(wrapped));
}

TEST_F(SessionCipherTest, InstanceWrapsForTheBuildsKeyPair) {
    SessionCipher* fromOtherThread = nullptr;
    // The other thread and this one must get the same object.
    std::thread other([&fromOtherThread] { fromOtherThread = &SessionCipher::Instance(); });
    SessionCipher& instance = SessionCipher::Instance();
    other.join();
    EXPECT_EQ(fromOtherThread, &instance);

    EXPECT_EQ(instance.EncryptPayload(u"report"), u"");  // no wrap yet in this process
    const WideString wrapped = instance.WrapSessionKey();
    const TestKeyPair buildKeys =
        testing::LoadKeyPair(*tool_, QUARNEL_SESSION_KEY_PAIR_FILE, "build");
    SessionCipher service(buildKeys.privateBlobText, SessionKeyMaterial);
    ASSERT_TRUE(service.UnwrapSessionKey(wrapped));
    EXPECT_EQ(service.DecryptPayload(instance.EncryptPayload(u"report")), u"report");
    // The public key compiled into the product must match openssl's encoding of the build pair's
    // public half.
    EXPECT_EQ(std::u16string(SessionPublicKey), buildKeys.publicBlobText);
}

}  // namespace
}  // namespace quarnel
