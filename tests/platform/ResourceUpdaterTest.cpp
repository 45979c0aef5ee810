/*
 * Tests ResourceUpdater: Begin opens one update of a file, Add queues entries, and Commit rewrites
 * the file as its program bytes followed by one container that merges the old entries with the
 * added ones. A failed Add discards the whole update and closes the updater, so later calls fail
 * until Begin is called again. Discard drops an update, and an updater destroyed while still open
 * commits what was added. The fixture writes 5000 program bytes with mode 0751, so tests can check
 * that the program part and the mode survive.
 */
#include "platform/ResourceUpdater.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/ResourceFixture.h"
#include "support/TemporaryFolder.h"

namespace quarnel {
namespace {

using namespace quarnel::testing;

// A folder holding "program": program bytes without resources, mode 0751.
class ResourceUpdaterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        WriteFile(file_, program_);
        ASSERT_EQ(::chmod(file_.c_str(), 0751), 0);
    }

    // Adds a text value under type 40 and language 1033.
    bool AddText(ResourceUpdater& updater, const std::u16string& name, const std::string& text) {
        return updater.Add(40, name, 1033, text.data(), text.size());
    }

    std::vector<uint8_t> ProgramPart() const {
        const std::vector<uint8_t> bytes = ReadFile(file_);
        // The min keeps the prefix in range when the file is shorter than the program.
        return std::vector<uint8_t>(bytes.begin(),
                                    bytes.begin() + std::min(bytes.size(), program_.size()));
    }

    TemporaryFolder folder_;
    const std::string file_ = folder_ / "program";
    const std::vector<uint8_t> program_ = ProgramBytes(5000, 3);
};

TEST_F(ResourceUpdaterTest, RoundTripKeepsTheProgramAndTheMode) {
    ASSERT_TRUE(Stamp(file_, SampleEntries()));
    EXPECT_EQ(ReadResources(file_), SampleEntries());
    EXPECT_EQ(ProgramPart(), program_);
    EXPECT_EQ(ModeOf(file_), 0751);
    // Only "program" may remain in the folder after the commit.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_.path()), {}), 1)
        << "no temporary file left behind";
}

TEST_F(ResourceUpdaterTest, ReplacingAValueKeepsEveryOtherEntry) {
    ASSERT_TRUE(Stamp(file_, SampleEntries()));
    const ResourceKey replaced{40, u"PLATFORM_NAME", 1033};
    // A second update merges with the container already in the file: one key gets a new value, one
    // key is added, and the rest are carried over.
    ASSERT_TRUE(Stamp(file_, {{replaced, Bytes("new")}, {{40, u"ADDED", 1033}, Bytes("x")}}));

    ResourceMap expected = SampleEntries();
    expected[replaced] = Bytes("new");
    expected[{40, u"ADDED", 1033}] = Bytes("x");
    EXPECT_EQ(ReadResources(file_), expected);
    EXPECT_EQ(ProgramPart(), program_);
}

// The same values give the same bytes, whatever the order of the Adds and whatever the file
// carried before.
TEST_F(ResourceUpdaterTest, RestampingIsByteIdentical) {
    ASSERT_TRUE(Stamp(file_, SampleEntries()));
    const std::vector<uint8_t> once = ReadFile(file_);
    ASSERT_TRUE(Stamp(file_, SampleEntries()));
    EXPECT_EQ(ReadFile(file_), once);

    ASSERT_TRUE(Stamp(file_, {{{40, u"PLATFORM_NAME", 1033}, Bytes("changed")}}));
    ResourceUpdater updater;
    ASSERT_TRUE(updater.Begin(file_));
    const ResourceMap entries = SampleEntries();
    // Adding in reverse key order must give the bytes of the first stamp, so entries are written
    // in key order rather than in Add order, and the "changed" value from the stamp before is
    // replaced.
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
        ASSERT_TRUE(updater.Add(entry->first.type, entry->first.name, entry->first.language,
                                entry->second.data(), entry->second.size()));
    }
    ASSERT_TRUE(updater.Commit());
    EXPECT_EQ(ReadFile(file_), once);
}

TEST_F(ResourceUpdaterTest, AFailedAddDiscardsTheWholeUpdate) {
    ASSERT_TRUE(Stamp(file_, SampleEntries()));
    const std::vector<uint8_t> before = ReadFile(file_);
    ResourceUpdater updater;
    ASSERT_TRUE(updater.Begin(file_));
    EXPECT_TRUE(AddText(updater, u"FIRST", "1"));
    EXPECT_FALSE(AddText(updater, u"", "empty name"));
    EXPECT_FALSE(updater.IsOpen());
    EXPECT_FALSE(AddText(updater, u"LATER", "2")) << "the updater is closed now";
    // Commit fails after the failed Add, and the file keeps its bytes from before the update.
    EXPECT_FALSE(updater.Commit());
    EXPECT_EQ(ReadFile(file_), before);

    ASSERT_TRUE(updater.Begin(file_));
    // Null data with a nonzero size is refused, and because that closes the updater, the next
    // Begin succeeds.
    EXPECT_FALSE(updater.Add(40, u"MISSING_DATA", 1033, nullptr, 1));
    // Data of exactly kMaximumResourceBodySize bytes is already too large, since an entry needs a
    // header besides its data.
    const std::vector<uint8_t> big(kMaximumResourceBodySize, 0);
    ASSERT_TRUE(updater.Begin(file_));
    EXPECT_FALSE(updater.Add(40, u"TOO_BIG", 1033, big.data(), big.size()));
    EXPECT_EQ(ReadFile(file_), before);
}

TEST_F(ResourceUpdaterTest, DiscardAndEndingTheObject) {
    {
        ResourceUpdater updater;
        EXPECT_FALSE(AddText(updater, u"NAME", "never begun"));
        ASSERT_TRUE(updater.Begin(file_));
        EXPECT_FALSE(updater.Begin(file_)) << "one update at a time";
        ASSERT_TRUE(AddText(updater, u"NAME", "dropped"));
        updater.Discard();
        EXPECT_FALSE(updater.IsOpen());
    }
    EXPECT_EQ(ReadFile(file_), program_);
    {
        ResourceUpdater updater;
        ASSERT_TRUE(updater.Begin(file_));
        ASSERT_TRUE(AddText(updater, u"NAME", "kept"));
    }
    EXPECT_EQ(ReadResources(file_), (ResourceMap{{{40, u"NAME", 1033}, Bytes("kept")}}));
}

TEST_F(ResourceUpdaterTest, ADamagedContainerStaysAsProgramBytes) {
    std::vector<uint8_t> damaged = program_;
    const std::vector<uint8_t> container = SerializeResourceContainer(SampleEntries());
    // Dropping the last byte of the magic leaves a container the reader refuses, so the update
    // keeps all those bytes as program bytes and appends a new container after them.
    damaged.insert(damaged.end(), container.begin(), container.end() - 1);
    WriteFile(file_, damaged);
    ASSERT_TRUE(Stamp(file_, {{{40, u"NAME", 1033}, Bytes("v")}}));
    EXPECT_EQ(ReadResources(file_), (ResourceMap{{{40, u"NAME", 1033}, Bytes("v")}}));
    const std::vector<uint8_t> after = ReadFile(file_);
    EXPECT_TRUE(std::equal(damaged.begin(), damaged.end(), after.begin()));
}

TEST_F(ResourceUpdaterTest, FailuresLeaveTheTargetAlone) {
    ResourceUpdater updater;
    EXPECT_FALSE(updater.Begin(folder_ / "missing"));
    EXPECT_FALSE(updater.Begin(folder_.path())) << "not a regular file";

    // The folder disappears between Begin and Commit: nothing can be written beside the target.
    const std::string gone = folder_ / "gone";
    ASSERT_TRUE(std::filesystem::create_directory(gone));
    WriteFile(gone + "/program", program_);
    ASSERT_TRUE(updater.Begin(gone + "/program"));
    ASSERT_TRUE(AddText(updater, u"NAME", "v"));
    // Removing the folder after Begin makes Commit fail, and the failed Commit also closes the
    // updater.
    std::filesystem::remove_all(gone);
    EXPECT_FALSE(updater.Commit());
    EXPECT_FALSE(updater.IsOpen());
}

}  // namespace
}  // namespace quarnel
