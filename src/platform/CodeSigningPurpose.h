#pragma once

namespace quarnel {

// The certificate purpose "code signing" for OpenSSL's chain verification, which OpenSSL 3.0 lacks
// (its S/MIME signing purpose refuses a certificate limited to code signing and accepts one with no
// extended key usage at all).
//
// An end-entity certificate passes when it carries the extended key usage codeSigning (an
// extension is required; anyExtendedKeyUsage alone is not enough) and, when it has a key usage
// extension, digitalSignature. A CA passes when it is a CA and, when it has an extended key usage
// extension, that includes codeSigning or anyExtendedKeyUsage. The purpose's trust setting is
// X509_TRUST_OBJECT_SIGN.
//
// The purpose is registered once per process, while the program starts (static initialisation of
// any program that links the signature check), so no thread races with OpenSSL's unlocked table of
// purposes. Any thread may call this. Returns the id for X509_STORE_CTX_set_purpose, or 0 when the
// registration failed (out of memory).
int CodeSigningPurpose();

}  // namespace quarnel
