/*
 * Tests the resource container format: a sorted list of entries, each a type, language and name
 * with its data, followed by a footer, appended after any program bytes. The local helpers build
 * containers by hand, little-endian as the format is, so ReadResources can be fed bodies the
 * serializer would never write. Every damaged, truncated, random or unreadable input must read as
 * an empty map rather than as partial entries. SerializeResourceContainer is checked against fixed
 * bytes and against the reader.
 */
#include "platform/ResourceContainer.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/ResourceFixture.h"
#include "support/TemporaryFolder.h"

namespace quarnel {
namespace {

using namespace quarnel::testing;

// Writes the low `width` bytes of value little-endian: 0x0409 with width 2 gives 09 04.
void Append(std::vector<uint8_t>& out, uint64_t value, size_t width) {
    for (size_t i = 0; i < width; ++i) {
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

// A footer for `body` with a correct checksum, so that only the other checks can refuse it.
std::vector<uint8_t> WithFooter(std::vector<uint8_t> body, uint32_t count) {
    // The footer is the body size (8 bytes), the entry count (4), the checksum (4) and the 16-byte
    // magic, 32 bytes in all.
    const uint32_t checksum = ResourceBodyChecksum(body.data(), body.size());
    Append(body, body.size(), 8);
    Append(body, count, 4);
    Append(body, checksum, 4);
    const char* magic = "~QuarnelRsrc v1~";
    body.insert(body.end(), magic, magic + 16);
    return body;
}

// Each entry is a 12-byte header (type 2, language 2, name length in UTF-16 units 4, data size 4)
// followed by the name's units and the data; this overload lets the two sizes disagree with the
// name and data given.
std::vector<uint8_t> Entry(uint16_t type, const std::u16string& name, uint16_t language,
                           const std::string& data, uint64_t nameUnits, uint64_t dataSize) {
    std::vector<uint8_t> out;
    Append(out, type, 2);
    Append(out, language, 2);
    Append(out, nameUnits, 4);
    Append(out, dataSize, 4);
    for (const char16_t unit : name) {
        Append(out, unit, 2);
    }
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

std::vector<uint8_t> Entry(uint16_t type, const std::u16string& name, uint16_t language,
                           const std::string& data) {
    return Entry(type, name, language, data, name.size(), data.size());
}

std::vector<uint8_t> Concatenated(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (const auto& part : parts) {
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

// ReadResources takes a path, so the bytes go through a temporary file.
ResourceMap ReadBytes(const std::vector<uint8_t>& bytes) {
    TemporaryFolder folder;
    WriteFile(folder / "file", bytes);
    return ReadResources(folder / "file");
}

// The bytes other tools rely on (docs/resource-container.md), checked against an independent
// encoding of one entry.
TEST(ResourceContainerTest, LayoutIsTheDocumentedOne) {
    const std::vector<uint8_t> expected = {
        0x28, 0x00, 0x09, 0x04, 0x01, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x41,
        0x00, 0x41, 0x00, 0x00, 0x00, 0x12, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x01, 0x00, 0x00, 0x00, 0x51, 0x15, 0x43, 0x09, 0x7E, 0x51, 0x75, 0x61, 0x72,
        0x6E, 0x65, 0x6C, 0x52, 0x73, 0x72, 0x63, 0x20, 0x76, 0x31, 0x7E};
    // One entry with type 40, name "A", language 1033 and four data bytes.
    const ResourceMap entries = {{{40, u"A", 1033}, ResourceData{0x41, 0, 0, 0}}};
    EXPECT_EQ(SerializeResourceContainer(entries), expected);
    // An empty map serializes to nothing at all, not even a footer.
    EXPECT_TRUE(SerializeResourceContainer({}).empty());
    const char* check = "123456789";
    // The standard check input "123456789" pins the checksum algorithm to one known value.
    EXPECT_EQ(ResourceBodyChecksum(reinterpret_cast<const uint8_t*>(check), 9), 0xCBF43926U);
}

TEST(ResourceContainerTest, ReadsWhatWasWrittenAfterAnyProgram) {
    const ResourceMap entries = SampleEntries();
    // 31 and 32 lie on either side of the 32-byte footer length, and 0 gives a file that is only a
    // container.
    for (const size_t programSize : {0, 1, 31, 32, 4096}) {
        std::vector<uint8_t> file = ProgramBytes(programSize, 7);
        const std::vector<uint8_t> container = SerializeResourceContainer(entries);
        file.insert(file.end(), container.begin(), container.end());
        EXPECT_EQ(ReadBytes(file), entries) << programSize;
    }
}

// Cutting a stamped file anywhere inside its container, or at any length of the footer, leaves
// no resources.
TEST(ResourceContainerTest, TruncatedContainersReadAsEmpty) {
    std::vector<uint8_t> file = ProgramBytes(100, 1);
    const std::vector<uint8_t> container = SerializeResourceContainer(SampleEntries());
    file.insert(file.end(), container.begin(), container.end());
    TemporaryFolder folder;
    // Every length short of the whole file, from an empty file through the program bytes and into
    // the container and footer.
    for (size_t length = 0; length < file.size(); ++length) {
        WriteFile(folder / "cut", std::vector<uint8_t>(file.begin(), file.begin() + length));
        EXPECT_TRUE(ReadResources(folder / "cut").empty()) << "cut at " << length;
    }
}

TEST(ResourceContainerTest, DamagedContainersReadAsEmpty) {
    // This entry's body is 24 bytes: the 12-byte header, 8 bytes of "NAME" and 4 bytes of "data".
    const std::vector<uint8_t> good = Entry(40, u"NAME", 1033, "data");
    const std::vector<uint8_t> valid = WithFooter(good, 1);
    ASSERT_EQ(ReadBytes(valid).size(), 1U);

    std::vector<std::pair<const char*, std::vector<uint8_t>>> cases;
    // Footer sizes that point past the end of the file or beyond the bound.
    for (const uint64_t bodySize : {uint64_t{23}, uint64_t{100}, uint64_t{1} << 32, ~uint64_t{0},
                                    kMaximumResourceBodySize + 1}) {
        std::vector<uint8_t> bytes = valid;
        for (size_t i = 0; i < 8; ++i) {
            // Overwrites the footer's 8-byte body size, which starts right after the 24-byte body;
            // none of these values is 24.
            bytes[good.size() + i] = static_cast<uint8_t>(bodySize >> (8 * i));
        }
        cases.emplace_back("body size", bytes);
    }
    std::vector<uint8_t> flipped = valid;
    // Byte 13 is inside the name, so the body changes while the footer's checksum stays as it was.
    flipped[13] ^= 0x01;
    cases.emplace_back("checksum", flipped);
    cases.emplace_back("count too high", WithFooter(good, 2));
    cases.emplace_back("count too low", WithFooter(Concatenated({good, good}), 1));
    cases.emplace_back("count zero", WithFooter(good, 0));
    cases.emplace_back("count huge", WithFooter(good, 0xFFFFFFFF));
    // 9 units are 18 name bytes from offset 12, ending at 30, past the 24-byte body; in the "data
    // past body" case, 5 data bytes end at 25.
    cases.emplace_back("name past body", WithFooter(Entry(40, u"NAME", 1033, "data", 9, 4), 1));
    cases.emplace_back("name huge", WithFooter(Entry(40, u"NAME", 1033, "data", 0xFFFFFFFF, 4), 1));
    cases.emplace_back("data past body", WithFooter(Entry(40, u"NAME", 1033, "data", 4, 5), 1));
    cases.emplace_back("data huge", WithFooter(Entry(40, u"NAME", 1033, "data", 4, 0xFFFFFFFF), 1));
    // The entry uses 12 + 2 + 1 bytes of its 16-byte body, leaving one stray byte.
    cases.emplace_back("bytes after the entries", WithFooter(Entry(40, u"N", 1, "dd", 1, 1), 1));
    cases.emplace_back("empty name", WithFooter(Entry(40, u"", 1, "d"), 1));
    // 11 bytes are fewer than one 12-byte header.
    cases.emplace_back("header cut",
                       WithFooter(std::vector<uint8_t>(good.begin(), good.begin() + 11), 1));
    cases.emplace_back("duplicate key", WithFooter(Concatenated({good, good}), 2));
    cases.emplace_back(
        "unsorted", WithFooter(Concatenated({Entry(40, u"B", 1, ""), Entry(40, u"A", 1, "")}), 2));
    for (const auto& [label, bytes] : cases) {
        EXPECT_TRUE(ReadBytes(bytes).empty()) << label;
    }
}

TEST(ResourceContainerTest, RandomBytesReadAsEmpty) {
    const char* magic = "~QuarnelRsrc v1~";
    for (unsigned seed = 0; seed < 200; ++seed) {
        // Random program bytes with no footer, so the first read finds no magic.
        std::vector<uint8_t> bytes = ProgramBytes(size_t{seed} * 3, seed);
        EXPECT_TRUE(ReadBytes(bytes).empty()) << seed;
        // With the magic at the end, the random sizes and checksum in front of it must be refused.
        bytes.insert(bytes.end(), magic, magic + 16);
        EXPECT_TRUE(ReadBytes(bytes).empty()) << seed;
    }
}

TEST(ResourceContainerTest, UnreadableFilesHaveNoResources) {
    TemporaryFolder folder;
    EXPECT_TRUE(ReadResources(folder / "missing").empty());
    EXPECT_TRUE(ReadResources(folder.path()).empty());
}

}  // namespace
}  // namespace quarnel
