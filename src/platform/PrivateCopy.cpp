#include "platform/PrivateCopy.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdint>

namespace quarnel {
namespace {

// Owner read, write and execute, whatever the umask: the copy is run by its owner (or by root).
constexpr mode_t kCopyMode = 0700;
constexpr unsigned kAllSeals = F_SEAL_WRITE | F_SEAL_GROW | F_SEAL_SHRINK | F_SEAL_SEAL;
// One step of the in-kernel copy; large enough that the call overhead does not count.
constexpr size_t kStep = size_t{1} << 30;

// A writable, unnamed file in `folder` that can never be given a name (O_EXCL), or -1; also -1
// when the folder's file system is mounted noexec, where the copy could be checked but never run.
int CreateUnnamedFile(const std::string& folder) {
    ScopedFd file(::open(folder.c_str(), O_TMPFILE | O_EXCL | O_RDWR | O_CLOEXEC, kCopyMode));
    struct statvfs fileSystem {};
    if (file.get() < 0 || ::fstatvfs(file.get(), &fileSystem) != 0 ||
        (fileSystem.f_flag & ST_NOEXEC) != 0 || ::fchmod(file.get(), kCopyMode) != 0) {
        return -1;
    }
    return file.Release();
}

int CreateSealableMemory() {
    return ::memfd_create("quarnel-private-copy", MFD_CLOEXEC | MFD_ALLOW_SEALING);
}

// One step of the copy from the target's current offset: copy_file_range where the kernel offers
// it between these files, sendfile otherwise. Returns bytes copied, 0 at the source's end, -1.
ssize_t CopyStep(int sourceFd, off_t* sourceOffset, int targetFd, size_t count) {
    const ssize_t copied = ::copy_file_range(sourceFd, sourceOffset, targetFd, nullptr, count, 0);
    if (copied >= 0 ||
        (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)) {
        return copied;
    }
    return ::sendfile(targetFd, sourceFd, sourceOffset, count);
}

// Copies bytes [0, size of the source now) of `sourceFd` to `targetFd`; never touches the source's
// file offset. A source that shrinks meanwhile ends the copy early.
bool CopyContents(int sourceFd, int targetFd) {
    struct stat status {};
    if (::fstat(sourceFd, &status) != 0 || !S_ISREG(status.st_mode)) {
        return false;
    }
    off_t offset = 0;
    while (offset < status.st_size) {
        const auto left = static_cast<uint64_t>(status.st_size - offset);
        const ssize_t copied = CopyStep(sourceFd, &offset, targetFd, left < kStep ? left : kStep);
        if (copied < 0 && errno != EINTR) {
            return false;
        }
        if (copied == 0) {
            break;
        }
    }
    return true;
}

// A read-only descriptor of the same file as `writableFd`, which the caller then closes.
int ReopenReadOnly(int writableFd) {
    const std::string path = "/proc/self/fd/" + std::to_string(writableFd);
    return ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
}

}  // namespace

bool PrivateCopy::Make(int sourceFd, const std::string& folder) {
    return MakeWith(Method::UnnamedFile, sourceFd, folder) ||
           MakeWith(Method::SealedMemory, sourceFd, folder);
}

bool PrivateCopy::MakeWith(Method method, int sourceFd, const std::string& folder) {
    copy_.Reset();
    method_ = method;
    // Before the copy exists: from now on /proc/<pid>/fd, the one way left to it, is closed to
    // other processes of this user.
    if (::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) != 0) {
        return false;
    }
    const bool unnamed = method == Method::UnnamedFile;
    ScopedFd writable(unnamed ? CreateUnnamedFile(folder) : CreateSealableMemory());
    if (writable.get() < 0 || !CopyContents(sourceFd, writable.get())) {
        return false;
    }
    if (!unnamed && ::fcntl(writable.get(), F_ADD_SEALS, kAllSeals) != 0) {
        return false;
    }
    copy_.Reset(ReopenReadOnly(writable.get()));
    return copy_.get() >= 0;
}

}  // namespace quarnel
