#pragma once

#include <cstdint>
#include <string>

namespace quarnel {

// The check of an installer's digital signature, the stand-in for the system's trust verification.
//
// A signed installer is laid out as
//   payload ‖ DER CMS SignedData (detached, over the payload) ‖ 4-byte big-endian length of that
//   DER ‖ the 29 bytes "~Quarnel signature appended~\n"
// (see SignatureTrailer.h). A file passes when the CMS holds exactly one signer whose certificate
// is in the CMS certificate set, the digest is SHA-256 or stronger, the signature is over exactly
// the payload, and the signer's chain (intermediates from the CMS) ends in a compiled-in trust
// anchor (settings/BuildSettings.h `InstallerTrustAnchors`; any certificate there is an anchor),
// with the code-signing extended key usage on the signer's certificate. The chain must be valid
// now, or at the time of a valid RFC 3161 timestamp token the signer carries (unsigned attribute
// id-aa-timeStampToken over the signature value, by a TSA with the timeStamping usage that chains
// to an anchor); an invalid token is a failure, never ignored.
//
// Failures are reported as the HRESULT values the system's trust verification gives for the same
// fault, as unsigned 32-bit numbers; none of them is 0, 3 or 7. Each code and its causes:
//   kTrustSubjectFormUnknown  not a readable regular file (missing, folder, FIFO, unreadable);
//                             a trailer length of 0 or beyond the file; a signature that is not
//                             DER CMS SignedData, carries the content itself, has more than one
//                             signer; the payload could not be read to its end
//   kTrustNoSignature         shorter than the trailer, no magic at the end, or no signer at all
//   kNteBadAlgid              a digest other than SHA-256/384/512 or SHA3 (MD5, SHA-1, ...)
//   kTrustNoSignerCert        the signer's certificate is not in the CMS certificate set
//   kCertUntrustedRoot        no trust anchors compiled in (every signed file is refused), or the
//                             chain ends in a root that is not an anchor
//   kTrustTimeStamp           a timestamp token is present but does not verify, does not cover
//                             the signature value, or its TSA is not trusted for timestamping
//   kCertExpired              a certificate of the chain is expired or not yet valid
//   kCertWrongUsage           the signer's certificate has no code-signing usage (or no extended
//                             key usage at all), or a CA of the chain is limited to other usages
//   kCertChaining             the chain cannot be built (issuer missing), or another chain fault
//   kTrustCertSignature       a certificate's signature in the chain does not verify
//   kTrustBasicConstraints    a certificate that issues others is not a CA, or a path length
//   kCertCritical             a certificate carries an unknown critical extension
//   kTrustBadDigest           the payload or the signed attributes do not match the signature
//   kTrustSystemError         the check itself failed (out of memory)
//
// Thread-safe: any thread may call any of these at any time. Memory does not grow with the file's
// size; the payload is streamed once through a small buffer.

inline constexpr uint32_t kInstallerSignatureOk = 0;
inline constexpr uint32_t kTrustSubjectFormUnknown = 0x800B0003;  // TRUST_E_SUBJECT_FORM_UNKNOWN
inline constexpr uint32_t kTrustNoSignature = 0x800B0100;         // TRUST_E_NOSIGNATURE
inline constexpr uint32_t kCertExpired = 0x800B0101;              // CERT_E_EXPIRED
inline constexpr uint32_t kCertCritical = 0x800B0105;             // CERT_E_CRITICAL
inline constexpr uint32_t kCertUntrustedRoot = 0x800B0109;        // CERT_E_UNTRUSTEDROOT
inline constexpr uint32_t kCertChaining = 0x800B010A;             // CERT_E_CHAINING
inline constexpr uint32_t kCertWrongUsage = 0x800B0110;           // CERT_E_WRONG_USAGE
inline constexpr uint32_t kNteBadAlgid = 0x80090008;              // NTE_BAD_ALGID
inline constexpr uint32_t kTrustSystemError = 0x80096001;         // TRUST_E_SYSTEM_ERROR
inline constexpr uint32_t kTrustNoSignerCert = 0x80096002;        // TRUST_E_NO_SIGNER_CERT
inline constexpr uint32_t kTrustCertSignature = 0x80096004;       // TRUST_E_CERT_SIGNATURE
inline constexpr uint32_t kTrustTimeStamp = 0x80096005;           // TRUST_E_TIME_STAMP
inline constexpr uint32_t kTrustBadDigest = 0x80096010;           // TRUST_E_BAD_DIGEST
inline constexpr uint32_t kTrustBasicConstraints = 0x80096019;    // TRUST_E_BASIC_CONSTRAINTS

// 0 when the file at `path` carries a valid signature, else one of the codes above. The file is
// opened without blocking (a FIFO is refused, not waited on) and closed again.
uint32_t VerifyInstallerSignature(const std::string& path);

// The same check on an already open, readable descriptor of a regular file. Reads with pread:
// the descriptor's offset is not moved and the descriptor is not closed.
uint32_t VerifyInstallerSignatureFd(int fd);

// VerifyInstallerSignatureFd against the trust anchors in the PEM text `trustAnchorsPem` instead
// of the compiled-in ones; for tests and tools that check against other anchors. No certificate in
// the text means no anchors: every signed file is refused with kCertUntrustedRoot.
uint32_t VerifyInstallerSignatureWithAnchors(int fd, const std::string& trustAnchorsPem);

// The symbolic name of a code: "OK" for 0, "TRUST_E_NOSIGNATURE" for 0x800B0100, ..., "UNKNOWN"
// for any value not listed above. The text is static.
const char* InstallerSignatureCodeName(uint32_t code);

}  // namespace quarnel
