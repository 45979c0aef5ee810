/*
 * Runs a development RFC 3161 responder from a PEM certificate and its private key. Load checks
 * that the two match before it builds the object, and the object owns both until its destructor.
 * Answer builds a fresh OpenSSL response context for each query, signs with the stored pair and
 * hands back the DER reply. A single mutex serialises Answer and SetFixedTime, so a fixed time set
 * by a test applies to whole replies only.
 */
#include "TimestampAuthority.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/ts.h>

namespace quarnel::devservice {
namespace {

constexpr char kPolicy[] = "1.3.6.1.4.1.0.1";

// Serial-number callback: eight random bytes with the top bit cleared, so the value stays below
// 2^63 and its DER integer needs no leading zero byte. Returns null when no random bytes can be
// drawn.
ASN1_INTEGER* RandomSerial(TS_RESP_CTX*, void*) {
    unsigned char bytes[8];
    if (RAND_bytes(bytes, sizeof(bytes)) != 1) {
        return nullptr;
    }
    bytes[0] &= 0x7F;
    BIGNUM* number = BN_bin2bn(bytes, sizeof(bytes), nullptr);
    ASN1_INTEGER* serial = number != nullptr ? BN_to_ASN1_INTEGER(number, nullptr) : nullptr;
    BN_free(number);
    return serial;
}

// Time callback, installed only while a fixed time is set: data points at fixedTime_, and the
// microseconds are zero, so the token's time has whole seconds.
int FixedTime(TS_RESP_CTX*, void* data, long* seconds, long* microseconds) {
    *seconds = static_cast<long>(*static_cast<const time_t*>(data));
    *microseconds = 0;
    return 1;
}

// Reads the first PEM object of type T with the given reader, without a password callback; null
// when the file cannot be opened or holds no such object.
template <typename T>
T* ReadPem(const std::string& path, T* (*read)(BIO*, T**, pem_password_cb*, void*)) {
    BIO* file = BIO_new_file(path.c_str(), "r");
    T* object = file != nullptr ? read(file, nullptr, nullptr, nullptr) : nullptr;
    BIO_free(file);
    return object;
}

}  // namespace

std::unique_ptr<TimestampAuthority> TimestampAuthority::Load(const std::string& certificatePath,
                                                             const std::string& keyPath,
                                                             std::string& error) {
    X509* certificate = ReadPem<X509>(certificatePath, PEM_read_bio_X509);
    EVP_PKEY* key = ReadPem<EVP_PKEY>(keyPath, PEM_read_bio_PrivateKey);
    // X509_check_private_key confirms that the key belongs to the certificate's public key. On
    // failure both are freed (the free functions accept null), and the error queue is cleared so
    // this failure does not show up in later OpenSSL error reports.
    if (certificate == nullptr || key == nullptr || X509_check_private_key(certificate, key) != 1) {
        X509_free(certificate);
        EVP_PKEY_free(key);
        ERR_clear_error();
        error =
            "the TSA certificate " + certificatePath + " or its key " + keyPath + " cannot be used";
        return nullptr;
    }
    return std::unique_ptr<TimestampAuthority>(new TimestampAuthority(certificate, key));
}

TimestampAuthority::TimestampAuthority(X509* certificate, EVP_PKEY* key)
    : certificate_(certificate), key_(key) {}

TimestampAuthority::~TimestampAuthority() {
    X509_free(certificate_);
    EVP_PKEY_free(key_);
}

void TimestampAuthority::SetFixedTime(time_t time) {
    std::lock_guard<std::mutex> lock(mutex_);
    fixedTime_ = time;
}

std::string TimestampAuthority::Answer(const std::string& query) {
    std::lock_guard<std::mutex> lock(mutex_);
    TS_RESP_CTX* context = TS_RESP_CTX_new();
    // The final argument 1 makes OBJ_txt2obj accept only dotted numeric text, not object names.
    ASN1_OBJECT* policy = OBJ_txt2obj(kPolicy, 1);
    BIO* request = BIO_new_mem_buf(query.data(), static_cast<int>(query.size()));
    TS_RESP* response = nullptr;
    if (context != nullptr && policy != nullptr && request != nullptr &&
        TS_RESP_CTX_set_signer_cert(context, certificate_) == 1 &&
        TS_RESP_CTX_set_signer_key(context, key_) == 1 &&
        TS_RESP_CTX_set_signer_digest(context, EVP_sha256()) == 1 &&
        TS_RESP_CTX_set_ess_cert_id_digest(context, EVP_sha256()) == 1 &&
        TS_RESP_CTX_set_def_policy(context, policy) == 1 &&
        TS_RESP_CTX_add_md(context, EVP_sha256()) == 1 &&
        TS_RESP_CTX_add_md(context, EVP_sha384()) == 1 &&
        TS_RESP_CTX_add_md(context, EVP_sha512()) == 1) {
        // Both callbacks run inside TS_RESP_create_response, while the lock is still held, so
        // fixedTime_ cannot change halfway through a reply.
        TS_RESP_CTX_set_serial_cb(context, RandomSerial, nullptr);
        if (fixedTime_ != 0) {
            TS_RESP_CTX_set_time_cb(context, FixedTime, &fixedTime_);
        }
        // Only digests added with TS_RESP_CTX_add_md are granted; a query with any other imprint
        // algorithm gets a rejection reply rather than null.
        response = TS_RESP_create_response(context, request);
    }
    std::string reply;
    unsigned char* der = nullptr;
    // i2d with a null output pointer allocates the buffer itself; a size of 0 or less leaves the
    // reply empty, which callers see as "no reply at all".
    const int size = response != nullptr ? i2d_TS_RESP(response, &der) : 0;
    if (size > 0) {
        reply.assign(reinterpret_cast<const char*>(der), static_cast<size_t>(size));
    }
    OPENSSL_free(der);
    TS_RESP_free(response);
    BIO_free(request);
    ASN1_OBJECT_free(policy);
    TS_RESP_CTX_free(context);
    // Clears this thread's OpenSSL error queue so that failures of this call do not spill into
    // later calls.
    ERR_clear_error();
    return reply;
}

}  // namespace quarnel::devservice
