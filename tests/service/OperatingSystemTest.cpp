/*
 * Checks two naming helpers used for the report's operating-system text. WindowsVersionName maps
 * version numbers, service pack, suite mask, product type and the R2 and x64 flags to a display
 * name. DescribeLinux turns a distribution name, a kernel release and a machine string into a
 * display text and fills the version fields and the 64-bit flag.
 */
#include "service/OperatingSystem.h"

#include <gtest/gtest.h>

#include "text/Conversion.h"

namespace quarnel {
namespace {

// The rows pin one name per combination: product type 1 picks the client name and other types the
// server name for the same version (6.1 gives Windows 7 or Windows Server 2008 R2). Unknown
// versions fall back to Windows major.minor, and a service pack is appended only when its major
// number is nonzero.
TEST(OperatingSystemTest, WindowsNameTable) {
    const struct {
        uint32_t major, minor, spMajor, spMinor;
        uint16_t suite;
        uint8_t productType;
        bool serverR2, x64;
        const char16_t* name;
    } rows[] = {
        {5, 0, 0, 0, 0, 1, false, false, u"Windows 2000"},
        {5, 1, 3, 1, 0, 1, false, false, u"Windows XP ServicePack 3.1"},
        {5, 2, 0, 0, 0x2000, 3, true, false, u"Windows Server 2003 R2"},
        {5, 2, 0, 0, 0xA000, 3, false, false, u"Windows Storage Server 2003"},
        {5, 2, 0, 0, 0x8000, 3, false, false, u"Windows Home Server"},
        {5, 2, 0, 0, 0, 1, false, true, u"Windows XP Professional x64 Edition"},
        {5, 2, 0, 0, 0, 1, false, false, u"Windows Server 2003"},
        {6, 0, 0, 0, 0, 1, false, false, u"Windows Vista"},
        {6, 0, 2, 0, 0, 3, false, false, u"Windows Server 2008 ServicePack 2"},
        {6, 1, 1, 0, 0, 1, false, false, u"Windows 7 ServicePack 1"},
        {6, 1, 0, 0, 0, 2, false, false, u"Windows Server 2008 R2"},
        {6, 2, 0, 0, 0, 1, false, false, u"Windows 8"},
        {6, 2, 0, 0, 0, 3, false, false, u"Windows Server 2012"},
        {6, 3, 0, 0, 0, 1, false, false, u"Windows 8.1"},
        {6, 3, 0, 0, 0, 3, false, false, u"Windows Server 2012 R2"},
        {10, 0, 0, 0, 0, 1, false, false, u"Windows 10"},
        {10, 0, 0, 0, 0, 3, false, false, u"Windows Server 2016"},
        {6, 4, 0, 0, 0, 1, false, false, u"Windows 6.4"},
        {0, 0, 0, 0, 0, 0, false, false, u"Windows 0.0"},
        {6, 1, 0, 5, 0, 1, false, false, u"Windows 7"},  // a minor number alone adds nothing
    };
    for (const auto& row : rows) {
        OsVersionInfo version;
        version.majorVersion = row.major;
        version.minorVersion = row.minor;
        version.servicePackMajor = row.spMajor;
        version.servicePackMinor = row.spMinor;
        version.suiteMask = row.suite;
        version.productType = row.productType;
        // Each row starts from a fresh OsVersionInfo, so no field carries over; the expected name,
        // converted to UTF-8, labels a failing row.
        EXPECT_EQ(WindowsVersionName(version, row.serverR2, row.x64), row.name)
            << WideToNarrow(row.name, kUtf8);
    }
}

TEST(OperatingSystemTest, LinuxDescription) {
    OsVersionInfo version;
    bool is64Bit = false;
    EXPECT_EQ(DescribeLinux("Debian GNU/Linux 12 (bookworm)", "6.1.0-13-amd64", "x86_64", version,
                            is64Bit),
              u"Debian GNU/Linux 12 (bookworm)");
    // The release 6.1.0-13-amd64 gives major 6 and minor 1; productType becomes 1, and the service
    // pack and suite mask stay 0.
    EXPECT_EQ(version.majorVersion, 6u);
    EXPECT_EQ(version.minorVersion, 1u);
    EXPECT_EQ(version.productType, 1);
    EXPECT_EQ(version.servicePackMajor + version.suiteMask, 0u);
    EXPECT_TRUE(is64Bit);

    // Without a distribution name the text falls back to Linux plus the release, and aarch64
    // leaves is64Bit false where x86_64 set it true.
    EXPECT_EQ(DescribeLinux("", "5.10.0-rc1", "aarch64", version, is64Bit), u"Linux 5.10.0-rc1");
    EXPECT_EQ(version.minorVersion, 10u);
    EXPECT_FALSE(is64Bit);
    // With every input empty the text is just Linux, and the reused version's major number, 5
    // after the previous call, is reset to 0.
    EXPECT_EQ(DescribeLinux("", "", "", version, is64Bit), u"Linux");
    EXPECT_EQ(version.majorVersion, 0u);
}

}  // namespace
}  // namespace quarnel
