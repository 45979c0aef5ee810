#pragma once

#include <optional>

#include "crypto/PayloadCipher.h"
#include "text/WideString.h"

// OpenSSL's key type, kept out of the callers' sight.
struct evp_pkey_st;

namespace quarnel {

// How an AES-128 key travels to the service: as a 28-byte key data blob (little-endian header:
// magic 0x4d42444b, version 1, key length 16; then the key) encrypted with RSA and PKCS #1 v1.5
// padding, as Base64 text on one line. The program's SessionCipher wraps its session key with the
// service's public key (and, holding the private key in tests, unwraps); the development service
// unwraps what clients send.
//
// Stateless; safe on any thread, with one RSA key shared by all (each call makes its own OpenSSL
// context). Every failure shows as an empty text or as nothing.

// The wrapped-key text of `key` under `rsaKey` (public or private), or an empty text when there
// is no key or the encryption fails. Each call gives a different text (random padding).
WideString WrapAesKey(evp_pkey_st* rsaKey, const AesKey& key);

// The AES-128 key a wrapped-key text carries, opened with the private `rsaKey`; nothing when the
// text is not Base64, does not decrypt, or is not the key data blob of a 16-byte key.
std::optional<AesKey> UnwrapAesKey(evp_pkey_st* rsaKey, const WideString& wrappedKeyText);

}  // namespace quarnel
