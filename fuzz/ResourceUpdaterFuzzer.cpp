// ResourceUpdater on any file: the fuzzer's bytes are the file, and the first bytes also choose a
// resource to add. Property: once the update is committed, the file reads back with that resource
// and keeps every byte before the container that was there (the whole file when it had none).

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

#include "FuzzInput.h"
#include "platform/ResourceContainer.h"
#include "platform/ResourceUpdater.h"

namespace {

const std::string& FilePath() {
    static const std::string path =
        "/tmp/quarnel-fuzz-updater-" + std::to_string(::getpid()) + ".exe";
    return path;
}

std::string Contents(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace quarnel;
    if (size < 4) {
        return 0;
    }
    const std::string& path = FilePath();
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    size_t programSize = 0;
    {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        fuzzing::Require(fd >= 0);
        programSize = ReadResourceContainer(fd, size).programSize;
        ::close(fd);
    }

    const uint16_t type = static_cast<uint16_t>(data[0] | data[1] << 8);
    const std::u16string name(1 + data[2] % 8, static_cast<char16_t>(u'A' + data[3] % 26));
    const std::string value(reinterpret_cast<const char*>(data), std::min<size_t>(size, 64));
    {
        ResourceUpdater updater;
        fuzzing::Require(updater.Begin(path));
        fuzzing::Require(updater.Add(type, name, 1033, value.data(), value.size()));
        fuzzing::Require(updater.Commit());
    }
    const ResourceMap resources = ReadResources(path);
    const auto found = resources.find(ResourceKey{type, name, 1033});
    fuzzing::Require(found != resources.end());
    fuzzing::Require(std::string(found->second.begin(), found->second.end()) == value);
    const std::string written = Contents(path);
    fuzzing::Require(
        written.size() > programSize &&
        written.compare(0, programSize, reinterpret_cast<const char*>(data), programSize) == 0);
    ::unlink(path.c_str());
    return 0;
}
