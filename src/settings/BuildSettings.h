#pragma once

namespace quarnel {

// The values fixed when the program is built (CMake cache variables QUARNEL_*, see the README's
// "Build settings"). The definitions are generated into the build folder at configure time; a plain
// build gets development values that point at the development service on loopback.
//
// Only public values are compiled in: the session key pair is represented by its public half, and
// its private half stays with the service. Any code may read these constants on any thread.

// Scheme, host and port of the installer-information service, without a trailing "/", e.g.
// u"https://localhost:8443".
extern const char16_t ServiceBaseAddress[];

// Base64 text of the public-key blob (MSBLOB public key) of the service's session key pair.
extern const char16_t SessionPublicKey[];

// 32 lower-case hexadecimal characters shared with the service; the ASCII codes of the first 16
// are the session key and the initialisation vector of the payload cipher.
extern const char SessionKeyMaterial[];

// PEM text of the CA certificates that HTTPS transfers trust, compiled in from the build's CA file
// so that no file on the user's machine can change it. When set it is the only trust store; empty
// means the system's store.
extern const char TlsCaCertificates[];

// PEM text of the certificates that installer signatures must chain to; empty when none are set.
extern const char InstallerTrustAnchors[];

}  // namespace quarnel
