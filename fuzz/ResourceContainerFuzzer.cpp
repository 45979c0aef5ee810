// The resource container reader on any file. Property: a container it accepts is canonical, so
// its entries serialise back to exactly the bytes after the program (an accepted container
// without entries is the bare 32-byte footer, which a writer never writes).

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>

#include "FuzzInput.h"
#include "platform/ResourceContainer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace quarnel;
    static const int fd = ::memfd_create("quarnel-fuzz-resources", MFD_CLOEXEC);
    fuzzing::Require(fd >= 0);
    fuzzing::Require(::ftruncate(fd, 0) == 0 &&
                     ::pwrite(fd, data, size, 0) == static_cast<ssize_t>(size));
    const ResourceContainer container = ReadResourceContainer(fd, size);
    fuzzing::Require(container.programSize <= size);
    if (container.entries.empty()) {
        fuzzing::Require(container.programSize == size ||
                         container.programSize + kResourceFooterSize == size);
    } else {
        const std::vector<uint8_t> serialised = SerializeResourceContainer(container.entries);
        fuzzing::Require(serialised.size() == size - container.programSize);
        fuzzing::Require(
            std::equal(serialised.begin(), serialised.end(), data + container.programSize));
    }
    return 0;
}
