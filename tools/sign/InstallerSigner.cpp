/*
 * Signs an installer by appending a detached CMS signature and a fixed trailer to its payload.
 * SignInstaller runs four steps in order and stops at the first failure. LoadMaterial reads and
 * matches the key and certificate. PayloadSize finds how many leading bytes to sign, so a
 * signature already in place is left out. MakeSignature streams those bytes into the CMS and can
 * add a timestamp. WriteSigned copies the payload, signature and trailer to the output. The same
 * input descriptor is shared by the last three steps.
 */
#include "InstallerSigner.h"

#include <fcntl.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <sys/stat.h>

#include <vector>

#include "platform/FileRangeStream.h"
#include "platform/OpenSslHandles.h"
#include "platform/ReplacementFile.h"
#include "platform/ScopedFd.h"
#include "platform/SignatureTrailer.h"

namespace quarnel::sign {
namespace {

// Detached leaves the payload out of the CMS; binary stops MIME line-end translation of the
// streamed bytes; NOSMIMECAP omits the capabilities attribute.
constexpr unsigned int kSignFlags = CMS_DETACHED | CMS_BINARY | CMS_NOSMIMECAP;

struct SigningMaterial {
    EvpPkeyPtr key;
    X509Ptr certificate;
    // Starts as an empty stack, so CMS_sign gets a valid stack even when no chain file is given.
    X509StackPtr chain{sk_X509_new_null()};
};

BioPtr OpenText(const std::string& path) {
    return BioPtr(BIO_new_file(path.c_str(), "r"));
}

bool LoadMaterial(const SigningRequest& request, SigningMaterial& material, std::string& error) {
    BioPtr key = OpenText(request.keyPath);
    if (key) {
        material.key.reset(PEM_read_bio_PrivateKey(key.get(), nullptr, nullptr, nullptr));
    }
    if (!material.key) {
        error = "cannot read a PEM private key from " + request.keyPath;
        return false;
    }
    BioPtr certificate = OpenText(request.certificatePath);
    if (certificate) {
        material.certificate.reset(PEM_read_bio_X509(certificate.get(), nullptr, nullptr, nullptr));
    }
    if (!material.certificate) {
        error = "cannot read a PEM certificate from " + request.certificatePath;
        return false;
    }
    if (X509_check_private_key(material.certificate.get(), material.key.get()) != 1) {
        error = "the key in " + request.keyPath + " does not match the certificate in " +
                request.certificatePath;
        return false;
    }
    if (request.chainPath.empty()) {
        return true;
    }
    BioPtr chain = OpenText(request.chainPath);
    // Reads certificates until a PEM read fails; that failure is the normal end of the file, and
    // its queued error is cleared by SignInstaller. At least one certificate must be read.
    while (chain) {
        X509Ptr next(PEM_read_bio_X509(chain.get(), nullptr, nullptr, nullptr));
        if (!next) {
            break;
        }
        sk_X509_push(material.chain.get(), next.release());
    }
    if (!chain || sk_X509_num(material.chain.get()) == 0) {
        error = "cannot read PEM certificates from " + request.chainPath;
        return false;
    }
    return true;
}

// The payload's size: the whole file, or what precedes the signature of a signed file.
bool PayloadSize(int fd, const std::string& path, uint64_t& size, mode_t& mode,
                 std::string& error) {
    struct stat status {};
    // fd < 0 covers a failed open. S_ISREG rejects directories, devices and FIFOs; the O_NONBLOCK
    // open keeps a FIFO from blocking before this check.
    if (fd < 0 || ::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        error = "cannot read the regular file " + path;
        return false;
    }
    // Keeps only the permission bits, for example 0755, for the published output.
    mode = status.st_mode & 0777;
    const SignatureTrailer trailer =
        ReadSignatureTrailer(fd, static_cast<uint64_t>(status.st_size));
    if (trailer.state == TrailerState::kDamaged) {
        error = path + " ends with a damaged signature trailer; refusing to sign it again";
        return false;
    }
    size = trailer.payloadSize;
    return true;
}

// The DER signature over the first `payloadSize` bytes of `fd`.
bool MakeSignature(const SigningRequest& request, const SigningMaterial& material, int fd,
                   uint64_t payloadSize, std::string& der, std::string& error) {
    // CMS_PARTIAL makes an unfinished SignedData that holds the chain, so a SHA-256 signer can be
    // added before CMS_final streams the payload and computes the signature.
    CmsPtr cms(CMS_sign(nullptr, nullptr, material.chain.get(), nullptr, kSignFlags | CMS_PARTIAL));
    CMS_SignerInfo* signer = cms ? CMS_add1_signer(cms.get(), material.certificate.get(),
                                                   material.key.get(), EVP_sha256(), kSignFlags)
                                 : nullptr;
    FileRangeStream payload(fd, 0, payloadSize);
    if (signer == nullptr || payload.bio() == nullptr ||
        CMS_final(cms.get(), payload.bio(), nullptr, kSignFlags) != 1 || payload.Failed()) {
        // A read failure is reported in preference to a signing failure, since a short read also
        // makes CMS_final fail.
        error = payload.Failed() ? "cannot read " + request.inputPath
                                 : "cannot sign with the certificate in " + request.certificatePath;
        return false;
    }
    // The timestamp needs the signature value, which exists only after CMS_final.
    if (request.timestamp && !AddTimestampToken(signer, request.timestamp, error)) {
        return false;
    }
    unsigned char* bytes = nullptr;
    const int size = i2d_CMS_ContentInfo(cms.get(), &bytes);
    der.assign(reinterpret_cast<const char*>(bytes), size > 0 ? static_cast<size_t>(size) : 0);
    OPENSSL_free(bytes);
    // The size check also keeps the DER length within what the trailer's 32-bit length field must
    // hold.
    if (der.empty() || der.size() > kMaximumSignatureSize) {
        error = "the signature does not fit the signed layout";
        return false;
    }
    return true;
}

bool WriteSigned(const SigningRequest& request, int fd, uint64_t payloadSize, mode_t mode,
                 const std::string& der, std::string& error) {
    ReplacementFile output;
    if (!output.Create(request.outputPath)) {
        error = "cannot write beside " + request.outputPath;
        return false;
    }
    const std::string trailer = SignatureTrailerBytes(static_cast<uint32_t>(der.size()));
    // The output is written in layout order: payload, DER signature, then the trailer. Publish
    // comes last, so a failed write never replaces the output path.
    if (!output.CopyFrom(fd, payloadSize) || !output.Write(der.data(), der.size()) ||
        !output.Write(trailer.data(), trailer.size()) || !output.Publish(mode)) {
        error = "cannot write " + request.outputPath;
        return false;
    }
    return true;
}

}  // namespace

bool SignInstaller(const SigningRequest& request, std::string& error) {
    SigningMaterial material;
    // Opened before any check; PayloadSize turns a failed open (-1) into an error, so the key and
    // certificate are still read first.
    const ScopedFd input(::open(request.inputPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    uint64_t payloadSize = 0;
    mode_t mode = 0;
    std::string der;
    const bool signed_ = LoadMaterial(request, material, error) &&
                         PayloadSize(input.get(), request.inputPath, payloadSize, mode, error) &&
                         MakeSignature(request, material, input.get(), payloadSize, der, error) &&
                         WriteSigned(request, input.get(), payloadSize, mode, der, error);
    // Clears queued OpenSSL errors, including the expected end-of-chain read failure, whatever the
    // outcome.
    ERR_clear_error();
    return signed_;
}

}  // namespace quarnel::sign
