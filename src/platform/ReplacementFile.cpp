/*
 * Writes a full replacement into a uniquely named temporary beside the target, then renames it
 * over the target. Create must come first, Write and CopyFrom append, and Publish closes and
 * renames. Abandon, which Create and the destructor also run, closes and unlinks any temporary
 * that is left.
 */
#include "platform/ReplacementFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <vector>

namespace quarnel {
namespace {

constexpr size_t kChunkSize = size_t{64} * 1024;

// The folder part of `path` with its trailing "/", or "" for a bare name.
std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool WriteAll(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

}  // namespace

ReplacementFile::~ReplacementFile() {
    Abandon();
}

bool ReplacementFile::Create(const std::string& target) {
    Abandon();
    target_ = target;
    // The temporary goes in the target's own folder so that the final rename stays on one file
    // system. mkostemp fills in the six X in place, so `pattern` then holds the real name.
    std::string pattern = FolderOf(target) + ".quarnel-XXXXXX";
    fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd_ < 0) {
        return false;
    }
    temporary_ = pattern;
    return true;
}

bool ReplacementFile::Write(const void* data, size_t size) {
    return fd_ >= 0 && WriteAll(fd_, static_cast<const uint8_t*>(data), size);
}

bool ReplacementFile::CopyFrom(int sourceFd, uint64_t count) {
    std::vector<uint8_t> buffer(kChunkSize);
    uint64_t offset = 0;
    while (offset < count) {
        // Each read is capped at the buffer size, so a count of 100000 reads 65536 and then 34464
        // bytes.
        const size_t wanted = static_cast<size_t>(std::min<uint64_t>(kChunkSize, count - offset));
        const ssize_t got = ::pread(sourceFd, buffer.data(), wanted, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // A read of 0 means the source ended before `count` bytes, and that is reported as failure
        // rather than as a short copy.
        if (got <= 0 || !Write(buffer.data(), static_cast<size_t>(got))) {
            return false;
        }
        offset += static_cast<uint64_t>(got);
    }
    return true;
}

bool ReplacementFile::Publish(mode_t mode) {
    if (fd_ < 0) {
        return false;
    }
    const bool written = ::fchmod(fd_, mode & 0777) == 0 && ::fsync(fd_) == 0;
    const bool closed = ::close(fd_) == 0;
    // fd_ is cleared whether or not close succeeded, so Abandon below only unlinks and never
    // closes the descriptor a second time.
    fd_ = -1;
    if (!written || !closed || ::rename(temporary_.c_str(), target_.c_str()) != 0) {
        Abandon();
        return false;
    }
    // After the rename, clearing the name keeps the destructor's Abandon from unlinking that path.
    temporary_.clear();
    return true;
}

void ReplacementFile::Abandon() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
        temporary_.clear();
    }
}

}  // namespace quarnel
