#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quarnel {

// The fixed layout of a signed installer, shared by the verifier and the signer:
//   payload ‖ DER CMS SignedData ‖ 4-byte big-endian length of that DER ‖ kSignatureMagic
// Vendors' signing pipelines produce it with any CMS tool and append the last 33 bytes themselves.
// Stateless functions; safe on any thread.

// The 29 bytes that end every signed file.
inline constexpr char kSignatureMagic[] = "~Quarnel signature appended~\n";
inline constexpr size_t kSignatureMagicSize = sizeof(kSignatureMagic) - 1;
// The length field and the magic.
inline constexpr size_t kSignatureTrailerSize = 4 + kSignatureMagicSize;
// Upper bound of the DER signature; a CMS with a few certificates and a timestamp token takes a
// few kilobytes. Larger lengths are treated as damage.
inline constexpr uint64_t kMaximumSignatureSize = uint64_t{1} << 20;

enum class TrailerState {
    kAbsent,   // shorter than the trailer, or no magic at the end
    kDamaged,  // the magic is there, but the length is 0, too large or beyond the file
    kPresent,  // payloadSize and signatureSize describe the file
};

struct SignatureTrailer {
    TrailerState state = TrailerState::kAbsent;
    uint64_t payloadSize = 0;    // bytes before the DER signature (the whole file when absent)
    uint64_t signatureSize = 0;  // bytes of the DER signature
};

// Reads the trailer at the end of the open file `fd` of `fileSize` bytes with pread. A failed read
// gives kDamaged.
SignatureTrailer ReadSignatureTrailer(int fd, uint64_t fileSize);

// The DER signature that `trailer` (kPresent) locates in `fd`, read with pread; empty when it
// cannot be read in full.
std::vector<uint8_t> ReadSignatureBytes(int fd, const SignatureTrailer& trailer);

// The 33 bytes that follow a DER signature of `signatureSize` bytes.
std::string SignatureTrailerBytes(uint32_t signatureSize);

}  // namespace quarnel
