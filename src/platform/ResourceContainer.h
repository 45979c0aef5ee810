#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace quarnel {

// The resources of an executable file: entries keyed by (type number, name, language number)
// whose data bytes are kept verbatim, stored in a container appended to the file.
//
// The byte layout is fixed (docs/resource-container.md) so that other tools can read and write it.
// Readers check every size against the file: a missing, truncated, oversized or garbled container
// reads as "no resources", never as a partial set. Stateless functions; safe on any thread.

struct ResourceKey {
    uint16_t type = 0;
    std::u16string name;
    uint16_t language = 0;

    bool operator<(const ResourceKey& other) const {
        return std::tie(type, name, language) < std::tie(other.type, other.name, other.language);
    }
    bool operator==(const ResourceKey& other) const {
        return type == other.type && name == other.name && language == other.language;
    }
};

using ResourceData = std::vector<uint8_t>;
// Ordered by key, which is also the order of the entries in the container.
using ResourceMap = std::map<ResourceKey, ResourceData>;

// The fixed-size footer that ends every container.
inline constexpr size_t kResourceFooterSize = 32;
// Upper bound of the entries' bytes (the body); larger containers are refused.
inline constexpr uint64_t kMaximumResourceBodySize = uint64_t{16} * 1024 * 1024;

// The bytes one entry with a name of `nameUnits` code units and `dataSize` data bytes takes in the
// body: its 12-byte header, the name and the data.
inline constexpr uint64_t ResourceEntrySize(uint64_t nameUnits, uint64_t dataSize) {
    return 12 + nameUnits * 2 + dataSize;
}

// A file split into the program before its container and the container's entries.
struct ResourceContainer {
    // Bytes before the container; the whole file when there is no valid container.
    uint64_t programSize = 0;
    ResourceMap entries;
};

// The CRC-32 that the footer keeps of the body (reflected polynomial 0xEDB88320, as zlib and PNG
// compute it).
uint32_t ResourceBodyChecksum(const uint8_t* data, size_t size);

// Finds and checks the container at the end of the open file `fd`, which is `fileSize` bytes long.
ResourceContainer ReadResourceContainer(int fd, uint64_t fileSize);

// The container bytes (body, then footer) holding `entries`; nothing for no entries. The same
// entries always give the same bytes.
std::vector<uint8_t> SerializeResourceContainer(const ResourceMap& entries);

// The resources of the file at `path`; none when it cannot be read or carries no valid container.
ResourceMap ReadResources(const std::string& path);

// The resources of the running executable, read through /proc/self/exe.
ResourceMap ReadOwnResources();

}  // namespace quarnel
