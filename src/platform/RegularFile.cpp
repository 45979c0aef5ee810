#include "platform/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/ScopedFd.h"

namespace quarnel {

int OpenRegularFile(const std::string& path) {
    // O_NONBLOCK: a FIFO planted under the name must not hold the open until someone writes.
    ScopedFd file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    struct stat status {};
    if (file.get() < 0 || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return -1;
    }
    const int flags = ::fcntl(file.get(), F_GETFL);
    if (flags < 0 || ::fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
        return -1;
    }
    return file.Release();
}

bool AddOwnerExecute(int fd) {
    struct stat status {};
    return ::fstat(fd, &status) == 0 && ::fchmod(fd, (status.st_mode & 07777) | S_IXUSR) == 0;
}

}  // namespace quarnel
