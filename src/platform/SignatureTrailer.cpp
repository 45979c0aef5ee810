/*
 * Locates an appended signature by reading the fixed trailer (a 4-byte big-endian length, then the
 * magic) with pread, which leaves the descriptor's file offset unchanged. ReadSignatureTrailer
 * classifies the file and derives the payload and signature sizes. ReadSignatureBytes reads
 * exactly the span those sizes describe. SignatureTrailerBytes builds the same trailer layout that
 * the reader decodes.
 */
#include "platform/SignatureTrailer.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace quarnel {
namespace {

// Reads exactly `size` bytes at `offset`; false on an error or an early end of the file.
bool ReadExactly(int fd, uint64_t offset, uint8_t* data, size_t size) {
    while (size > 0) {
        // pread may return fewer bytes than requested, so the loop advances and asks for the rest.
        const ssize_t got = ::pread(fd, data, size, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // A return of 0 means the file ended before size bytes were read.
        if (got <= 0) {
            return false;
        }
        data += got;
        size -= static_cast<size_t>(got);
        offset += static_cast<uint64_t>(got);
    }
    return true;
}

}  // namespace

SignatureTrailer ReadSignatureTrailer(int fd, uint64_t fileSize) {
    SignatureTrailer trailer;
    trailer.payloadSize = fileSize;
    // A file too short for a trailer reads as absent, with the whole file as payload.
    if (fileSize < kSignatureTrailerSize) {
        return trailer;
    }
    uint8_t bytes[kSignatureTrailerSize];
    if (!ReadExactly(fd, fileSize - kSignatureTrailerSize, bytes, sizeof(bytes))) {
        trailer.state = TrailerState::kDamaged;
        return trailer;
    }
    // Bytes 0 to 3 hold the length and the magic starts at byte 4.
    if (std::memcmp(bytes + 4, kSignatureMagic, kSignatureMagicSize) != 0) {
        return trailer;
    }
    const uint64_t length = (uint64_t{bytes[0]} << 24) | (uint64_t{bytes[1]} << 16) |
                            (uint64_t{bytes[2]} << 8) | uint64_t{bytes[3]};
    // From here on the magic is present, so a bad length reports damage rather than absence.
    trailer.state = TrailerState::kDamaged;
    if (length == 0 || length > kMaximumSignatureSize ||
        length > fileSize - kSignatureTrailerSize) {
        return trailer;
    }
    trailer.state = TrailerState::kPresent;
    trailer.signatureSize = length;
    trailer.payloadSize = fileSize - kSignatureTrailerSize - length;
    return trailer;
}

std::vector<uint8_t> ReadSignatureBytes(int fd, const SignatureTrailer& trailer) {
    // The vector is sized first and cleared on any failure, so callers only need to test for
    // empty.
    std::vector<uint8_t> bytes(trailer.signatureSize);
    if (trailer.state != TrailerState::kPresent ||
        !ReadExactly(fd, trailer.payloadSize, bytes.data(), bytes.size())) {
        bytes.clear();
    }
    return bytes;
}

std::string SignatureTrailerBytes(uint32_t signatureSize) {
    std::string bytes;
    bytes.reserve(kSignatureTrailerSize);
    // Bytes go most significant first, matching the big-endian decoding in ReadSignatureTrailer.
    for (int shift = 24; shift >= 0; shift -= 8) {
        bytes.push_back(static_cast<char>((signatureSize >> shift) & 0xFF));
    }
    bytes.append(kSignatureMagic, kSignatureMagicSize);
    return bytes;
}

}  // namespace quarnel
