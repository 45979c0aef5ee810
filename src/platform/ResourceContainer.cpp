/*
 * Reads and writes a resource section appended to a file: a body of entries, then a footer of body
 * size (8 bytes), entry count (4), body checksum (4) and magic text, all little-endian. Reading
 * checks the footer, the sizes and the checksum before it parses the body. Any failure yields no
 * entries, with the whole file counted as program. Serializing writes the same layout from a map.
 */
#include "platform/ResourceContainer.h"

#include "platform/FileSystem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "platform/ScopedFd.h"

namespace quarnel {
namespace {

constexpr char kMagic[] = "~QuarnelRsrc v1~";
constexpr size_t kMagicSize = sizeof(kMagic) - 1;
// Entry header fields as ParseBody reads them: type at 0 (2 bytes), language at 2 (2), name length
// in 16-bit units at 4 (4) and data size at 8 (4).
constexpr size_t kEntryHeaderSize = ResourceEntrySize(0, 0);
// The three numbers take 16 bytes, so the magic starts at footer offset 16, which is where
// ReadResourceContainer compares it.
static_assert(8 + 4 + 4 + kMagicSize == kResourceFooterSize, "footer layout");

uint64_t LoadLittleEndian(const uint8_t* bytes, size_t width) {
    uint64_t value = 0;
    // Goes from the last byte down, so the bytes {0x34, 0x12} give 0x1234.
    for (size_t i = width; i > 0; --i) {
        value = (value << 8) | bytes[i - 1];
    }
    return value;
}

void StoreLittleEndian(std::vector<uint8_t>& out, uint64_t value, size_t width) {
    for (size_t i = 0; i < width; ++i) {
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

// Reads exactly `size` bytes at `offset`.
bool ReadAt(int fd, uint8_t* buffer, size_t size, uint64_t offset) {
    while (size > 0) {
        const ssize_t got = ::pread(fd, buffer, size, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return false;
        }
        buffer += got;
        size -= static_cast<size_t>(got);
        offset += static_cast<uint64_t>(got);
    }
    return true;
}

// Decodes `count` entries that must fill `body` exactly, in strictly ascending key order.
bool ParseBody(const std::vector<uint8_t>& body, uint64_t count, ResourceMap& entries) {
    size_t position = 0;
    const ResourceKey* previous = nullptr;
    for (uint64_t i = 0; i < count; ++i) {
        // Subtracting avoids overflow, because position never passes body.size().
        if (body.size() - position < kEntryHeaderSize) {
            return false;
        }
        const uint8_t* header = body.data() + position;
        ResourceKey key;
        key.type = static_cast<uint16_t>(LoadLittleEndian(header, 2));
        key.language = static_cast<uint16_t>(LoadLittleEndian(header + 2, 2));
        const uint64_t nameUnits = LoadLittleEndian(header + 4, 4);
        const uint64_t dataSize = LoadLittleEndian(header + 8, 4);
        position += kEntryHeaderSize;
        // An empty name is refused. Both fields are at most 2^32-1, so the sum cannot overflow 64
        // bits before the bounds check.
        if (nameUnits == 0 || nameUnits * 2 + dataSize > body.size() - position) {
            return false;
        }
        for (uint64_t unit = 0; unit < nameUnits; ++unit, position += 2) {
            key.name.push_back(static_cast<char16_t>(LoadLittleEndian(&body[position], 2)));
        }
        // Each key must compare greater than the one before it, which also refuses a repeated key.
        if (previous != nullptr && !(*previous < key)) {
            return false;
        }
        const auto data = body.begin() + static_cast<std::ptrdiff_t>(position);
        auto inserted = entries.emplace(
            std::move(key), ResourceData(data, data + static_cast<ptrdiff_t>(dataSize)));
        previous = &inserted.first->first;
        position += static_cast<size_t>(dataSize);
    }
    // Bytes left over after the counted entries make the body invalid.
    return position == body.size();
}

}  // namespace

// A table-driven reflected CRC. The table is built once on the first call, and the register starts
// at all ones and is inverted at the end.
uint32_t ResourceBodyChecksum(const uint8_t* data, size_t size) {
    static const std::array<uint32_t, 256> kTable = [] {
        std::array<uint32_t, 256> table{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) {
                c = (c & 1U) != 0 ? 0xEDB88320U ^ (c >> 1) : c >> 1;
            }
            table[n] = c;
        }
        return table;
    }();
    uint32_t crc = 0xFFFFFFFFU;
    for (size_t i = 0; i < size; ++i) {
        crc = kTable[(crc ^ data[i]) & 0xFFU] ^ (crc >> 8);
    }
    return crc ^ 0xFFFFFFFFU;
}

ResourceContainer ReadResourceContainer(int fd, uint64_t fileSize) {
    ResourceContainer none;
    none.programSize = fileSize;
    std::array<uint8_t, kResourceFooterSize> footer{};
    // A file too short for a footer, or without the magic at its end, has no container, and the
    // whole file counts as program.
    if (fileSize < kResourceFooterSize ||
        !ReadAt(fd, footer.data(), footer.size(), fileSize - kResourceFooterSize) ||
        std::memcmp(footer.data() + 16, kMagic, kMagicSize) != 0) {
        return none;
    }
    const uint64_t bodySize = LoadLittleEndian(footer.data(), 8);
    const uint64_t count = LoadLittleEndian(footer.data() + 8, 4);
    const uint32_t checksum = static_cast<uint32_t>(LoadLittleEndian(footer.data() + 12, 4));
    // The first bound caps the allocation, and the second keeps bodyOffset from going below 0. For
    // example, a 100-byte file with its 32-byte footer allows a body of at most 68 bytes.
    if (bodySize > kMaximumResourceBodySize || bodySize > fileSize - kResourceFooterSize) {
        return none;
    }
    std::vector<uint8_t> body(static_cast<size_t>(bodySize));
    const uint64_t bodyOffset = fileSize - kResourceFooterSize - bodySize;
    ResourceContainer found;
    if (!ReadAt(fd, body.data(), body.size(), bodyOffset) ||
        ResourceBodyChecksum(body.data(), body.size()) != checksum ||
        !ParseBody(body, count, found.entries)) {
        return none;
    }
    // The program is everything before the body, so appending SerializeResourceContainer output to
    // a program reads back with programSize equal to the program's length.
    found.programSize = bodyOffset;
    return found;
}

std::vector<uint8_t> SerializeResourceContainer(const ResourceMap& entries) {
    std::vector<uint8_t> out;
    // With no entries, nothing is written, not even a footer, so such a file reads back as having
    // no container.
    if (entries.empty()) {
        return out;
    }
    for (const auto& [key, data] : entries) {
        StoreLittleEndian(out, key.type, 2);
        StoreLittleEndian(out, key.language, 2);
        StoreLittleEndian(out, key.name.size(), 4);
        StoreLittleEndian(out, data.size(), 4);
        for (const char16_t unit : key.name) {
            StoreLittleEndian(out, unit, 2);
        }
        out.insert(out.end(), data.begin(), data.end());
    }
    // The checksum covers only the entry bytes and is taken before the footer is appended.
    const uint64_t bodySize = out.size();
    const uint32_t checksum = ResourceBodyChecksum(out.data(), out.size());
    StoreLittleEndian(out, bodySize, 8);
    StoreLittleEndian(out, entries.size(), 4);
    StoreLittleEndian(out, checksum, 4);
    out.insert(out.end(), kMagic, kMagic + kMagicSize);
    return out;
}

ResourceMap ReadResources(const std::string& path) {
    const ScopedFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat status {};
    if (fd.get() < 0 || ::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return {};
    }
    // Any open, stat or format failure gives an empty map, the same as a file without resources.
    return ReadResourceContainer(fd.get(), static_cast<uint64_t>(status.st_size)).entries;
}

ResourceMap ReadOwnResources() {
    return ReadResources(kOwnExecutable);
}

}  // namespace quarnel
