#pragma once

#include <openssl/bio.h>

#include <cstdint>

namespace quarnel {

// A read-only OpenSSL BIO over the bytes [offset, offset + length) of an open file, read with
// pread through a fixed buffer: memory stays the same whatever the length, the descriptor's offset
// is not moved and the descriptor is not closed. Reading ends with end-of-file exactly at the end
// of the range; a failed read or a file that ends before the range does is an error (BIO_read
// returns -1) and is remembered by Failed().
//
// Used by the signature check and the signer to stream a payload through CMS digesting. One object
// per pass; not shared between threads. The descriptor must stay open while the object lives.
class FileRangeStream {
  public:
    FileRangeStream(int fd, uint64_t offset, uint64_t length);
    FileRangeStream(const FileRangeStream&) = delete;
    FileRangeStream& operator=(const FileRangeStream&) = delete;
    ~FileRangeStream();

    // The head of the BIO chain to read from; nullptr when it could not be made (out of memory).
    BIO* bio() const { return buffer_; }
    // True once a read failed or the file ended before the range.
    bool Failed() const;

  private:
    BIO* buffer_ = nullptr;  // owns the chain: buffer -> source
    BIO* source_ = nullptr;
};

}  // namespace quarnel
