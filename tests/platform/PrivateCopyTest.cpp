/*
 * Tests PrivateCopy, which turns an open source file into a read-only, close-on-exec descriptor
 * holding a fixed copy of its bytes. The copy is made either as an unnamed file in a given folder
 * or as sealed memory. The parameterized tests run each content check under both methods through
 * MakeWith, which forces one method. The guard tests check what each method adds and how Make
 * picks a method, falling back to sealed memory where the folder cannot hold or run an unnamed
 * file. RegularFile's helpers, which open the sources, are tested at the end.
 */
#include "platform/PrivateCopy.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/ElevatedLaunch.h"
#include "platform/RegularFile.h"
#include "support/ShellScript.h"
#include "support/TemporaryFolder.h"

namespace quarnel {
namespace {

using Method = PrivateCopy::Method;

// Reads from offset 0 with pread, so the descriptor's position does not matter; only the first 64
// KiB are seen, and a failed or empty read gives an empty vector, which is enough for the small
// scripts compared here.
std::vector<uint8_t> ContentsOf(int fd) {
    std::vector<uint8_t> bytes(1 << 16);
    const ssize_t count = ::pread(fd, bytes.data(), bytes.size(), 0);
    bytes.resize(count > 0 ? static_cast<size_t>(count) : 0);
    return bytes;
}

class PrivateCopyTest : public ::testing::TestWithParam<Method> {
  protected:
    testing::TemporaryFolder folder_;
};

TEST_P(PrivateCopyTest, HoldsTheSourcesBytesReadOnlyWhateverHappensToTheSourceLater) {
    const std::string source = testing::WriteShellScript(folder_ / "setup", "exit 5");
    ScopedFd sourceFd(OpenRegularFile(source));
    PrivateCopy copy;
    ASSERT_TRUE(copy.MakeWith(GetParam(), sourceFd.get(), folder_.path()));
    const std::vector<uint8_t> original = testing::ReadFile(source);

    testing::WriteShellScript(source, "exit 9");  // rewritten in place after the copy
    EXPECT_EQ(ContentsOf(copy.fd()), original);
    // The copy must be read-only and close-on-exec, so nothing can write through it and no child
    // process inherits it.
    EXPECT_EQ(::fcntl(copy.fd(), F_GETFL) & O_ACCMODE, O_RDONLY);
    EXPECT_EQ(::fcntl(copy.fd(), F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
    // No writer is left, so the kernel runs the copy; a "#!" script reads itself through it.
    EXPECT_EQ(RunElevated(copy.fd(), "x", ElevationRoute::Direct), 5u);
    EXPECT_EQ(copy.method(), GetParam());
}

TEST_P(PrivateCopyTest, CopiesAnEmptyFileAndOneLargerThanAnyBuffer) {
    // Sizes 0 and 3 MiB cover the empty edge and a copy that needs many read and write rounds.
    for (const size_t size : {size_t{0}, size_t{3} << 20}) {
        std::vector<uint8_t> bytes(size);
        for (size_t i = 0; i < size; ++i) {
            // The i / 251 term breaks the period of 256 that i * 7 alone would have modulo 256, so
            // a block landing at a shifted offset would not compare equal.
            bytes[i] = static_cast<uint8_t>(i * 7 + i / 251);
        }
        testing::WriteFile(folder_ / "data", bytes);
        ScopedFd sourceFd(OpenRegularFile(folder_ / "data"));
        PrivateCopy copy;
        ASSERT_TRUE(copy.MakeWith(GetParam(), sourceFd.get(), folder_.path()));
        struct stat status {};
        ASSERT_EQ(::fstat(copy.fd(), &status), 0);
        ASSERT_EQ(static_cast<size_t>(status.st_size), size);
        std::vector<uint8_t> copied(size);
        ASSERT_EQ(::pread(copy.fd(), copied.data(), size, 0), static_cast<ssize_t>(size));
        EXPECT_EQ(copied, bytes);
    }
}

INSTANTIATE_TEST_SUITE_P(BothMethods, PrivateCopyTest,
                         ::testing::Values(Method::UnnamedFile, Method::SealedMemory));

TEST(PrivateCopyGuardTest, UnnamedFileClosesTheProcessToOthersAndSealedMemoryIsSealed) {
    testing::TemporaryFolder folder;
    testing::WriteFile(folder / "setup", std::string("payload"));
    ScopedFd sourceFd(OpenRegularFile(folder / "setup"));
    PrivateCopy unnamed;
    ASSERT_TRUE(unnamed.MakeWith(Method::UnnamedFile, sourceFd.get(), folder.path()));
    // Making the unnamed copy leaves the process not dumpable, which on Linux keeps other
    // processes of the same user from ptracing it or opening its /proc entries, such as the link
    // to the copy's descriptor.
    EXPECT_EQ(::prctl(PR_GET_DUMPABLE), 0);
    struct stat status {};
    ASSERT_EQ(::fstat(unnamed.fd(), &status), 0);
    EXPECT_EQ(status.st_nlink, 0u);  // no name anywhere, and none can be given to it
    // Linking through the /proc/self/fd path with AT_SYMLINK_FOLLOW is the usual way to give an
    // unnamed file a name, and here it must fail.
    const std::string descriptor = "/proc/self/fd/" + std::to_string(unnamed.fd());
    EXPECT_NE(::linkat(AT_FDCWD, descriptor.c_str(), AT_FDCWD, (folder / "named").c_str(),
                       AT_SYMLINK_FOLLOW),
              0);

    PrivateCopy sealed;
    ASSERT_TRUE(sealed.MakeWith(Method::SealedMemory, sourceFd.get(), folder.path()));
    // All four seals are required: write, grow and shrink freeze the contents and size, and
    // F_SEAL_SEAL stops any further change to the seal set.
    const int seals = ::fcntl(sealed.fd(), F_GET_SEALS);
    EXPECT_EQ(seals & (F_SEAL_WRITE | F_SEAL_GROW | F_SEAL_SHRINK | F_SEAL_SEAL),
              F_SEAL_WRITE | F_SEAL_GROW | F_SEAL_SHRINK | F_SEAL_SEAL);
}

TEST(PrivateCopyGuardTest, MakeFallsBackToSealedMemoryWhereNoUnnamedFileCanBeMade) {
    testing::TemporaryFolder folder;
    testing::WriteFile(folder / "setup", std::string("payload"));
    ScopedFd sourceFd(OpenRegularFile(folder / "setup"));
    PrivateCopy copy;
    // The same object is reused, and each successful Make replaces the previous copy and records
    // its own method.
    for (const std::string& place : {std::string("/proc"), folder / "missing"}) {
        ASSERT_TRUE(copy.Make(sourceFd.get(), place)) << place;  // procfs has no unnamed files
        EXPECT_EQ(copy.method(), Method::SealedMemory) << place;
    }
    ASSERT_TRUE(copy.Make(sourceFd.get(), folder.path()));
    EXPECT_EQ(copy.method(), Method::UnnamedFile);
    // A failed Make on an invalid source also drops the copy made by the previous call, leaving
    // fd() at -1.
    EXPECT_FALSE(copy.Make(-1, folder.path()));
    EXPECT_EQ(copy.fd(), -1);
}

// Where the download lies on a file system mounted noexec, an unnamed copy there could never run.
TEST(PrivateCopyGuardTest, MakeTakesSealedMemoryWhereTheFolderCannotRunPrograms) {
    testing::TemporaryFolder folder;
    const std::string mountPoint = folder / "noexec";
    ::mkdir(mountPoint.c_str(), 0700);
    // Mounting needs privilege, so without it the test is skipped rather than failed.
    if (::mount("tmpfs", mountPoint.c_str(), "tmpfs", MS_NOEXEC, "size=1m") != 0) {
        GTEST_SKIP() << "cannot mount a noexec file system here (needs root)";
    }
    testing::WriteShellScript(mountPoint + "/setup", "exit 4");
    ScopedFd sourceFd(OpenRegularFile(mountPoint + "/setup"));
    PrivateCopy copy;
    const bool made = copy.Make(sourceFd.get(), mountPoint);
    // The source is closed and the mount lazily detached before the run, which shows that the
    // sealed copy stands on its own.
    sourceFd.Reset();
    ::umount2(mountPoint.c_str(), MNT_DETACH);
    ASSERT_TRUE(made);
    EXPECT_EQ(copy.method(), Method::SealedMemory);
    EXPECT_EQ(RunElevated(copy.fd(), "x", ElevationRoute::Direct), 4u);
}

TEST(RegularFileTest, OpensOnlyARegularFileByItsOwnName) {
    testing::TemporaryFolder folder;
    testing::WriteFile(folder / "file", std::string("x"));
    ::symlink((folder / "file").c_str(), (folder / "link").c_str());
    ::mkfifo((folder / "fifo").c_str(), 0600);  // opening must not wait for a writer
    ::mkdir((folder / "folder").c_str(), 0700);

    ScopedFd file(OpenRegularFile(folder / "file"));
    EXPECT_GE(file.get(), 0);
    // The flags must be exactly read-only, with O_NONBLOCK not set on the descriptor handed back.
    EXPECT_EQ(::fcntl(file.get(), F_GETFL) & (O_ACCMODE | O_NONBLOCK), O_RDONLY);
    // A symbolic link is refused even though it points at a regular file, and so are a fifo, a
    // folder and a missing name.
    for (const char* name : {"link", "fifo", "folder", "missing"}) {
        ScopedFd refused(OpenRegularFile(folder / name));
        EXPECT_EQ(refused.get(), -1) << name;
    }
}

TEST(RegularFileTest, AddOwnerExecuteKeepsTheOtherBits) {
    testing::TemporaryFolder folder;
    testing::WriteFile(folder / "file", std::string("x"));
    ::chmod((folder / "file").c_str(), 0644);
    ScopedFd file(OpenRegularFile(folder / "file"));
    ASSERT_TRUE(AddOwnerExecute(file.get()));
    // Only the owner's execute bit is added: 0644 becomes 0744.
    EXPECT_EQ(testing::ModeOf(folder / "file"), 0744);
}

}  // namespace
}  // namespace quarnel
