/*
 * POSIX wrappers: getcwd with a growing buffer, a single mkdir, and a copy through
 * ReplacementFile.
 */
#include "platform/FileSystem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <vector>

#include "platform/ReplacementFile.h"
#include "platform/ScopedFd.h"

namespace quarnel {

std::string CurrentDirectoryText() {
    std::vector<char> buffer(PATH_MAX);
    // Starts at PATH_MAX and doubles while getcwd reports ERANGE; any other error gives empty
    // text.
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE) {
            return {};
        }
        buffer.resize(buffer.size() * 2);
    }
    return buffer.data();
}

DirectoryCreation CreateOneDirectory(const std::string& path) {
    if (::mkdir(path.c_str(), 0777) == 0) {
        return DirectoryCreation::Created;
    }
    return errno == EEXIST ? DirectoryCreation::AlreadyExists : DirectoryCreation::Failed;
}

bool CopyFileReplacing(const std::string& source, const std::string& target) {
    const ScopedFd input(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat status {};
    // Only a regular file is copied, and its size and mode come from the same fstat. Each later
    // step runs only if the one before it succeeded.
    if (input.get() < 0 || ::fstat(input.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return false;
    }
    ReplacementFile copy;
    return copy.Create(target) &&
           copy.CopyFrom(input.get(), static_cast<uint64_t>(status.st_size)) &&
           copy.Publish(status.st_mode);
}

}  // namespace quarnel
