/*
 * Builds the operating-system description for the status report. On this platform
 * DescribeOperatingSystem takes the kernel release and machine from uname and the distribution
 * name from os-release. DescribeLinux fills an OsVersionInfo with the kernel's major and minor
 * numbers as a workstation and returns the display name. WindowsVersionName maps an
 * OsVersionInfo's version numbers, suite mask and product type to a Windows product name from
 * fixed tables, then appends the service pack.
 */
#include "service/OperatingSystem.h"

#include <cstdlib>

#include "platform/SystemInfo.h"
#include "text/Conversion.h"

namespace quarnel {
namespace {

// Bits tested in suiteMask to pick the 5.2 product name.
constexpr uint16_t kSuiteStorageServer = 0x2000;
constexpr uint16_t kSuiteHomeServer = 0x8000;

const char16_t* NameOfVersion52(const OsVersionInfo& version, bool serverR2, bool nativeX64) {
    // The R2 flag is checked first, so it wins over the suite bits.
    if (serverR2)
        return u"Windows Server 2003 R2";
    if ((version.suiteMask & kSuiteStorageServer) != 0)
        return u"Windows Storage Server 2003";
    if ((version.suiteMask & kSuiteHomeServer) != 0)
        return u"Windows Home Server";
    if (nativeX64 && version.productType == kWorkstationProductType)
        return u"Windows XP Professional x64 Edition";
    return u"Windows Server 2003";
}

// The workstation and server names of the versions from 6.0 on; null for any other version.
const char16_t* NameOfVersion6Or10(const OsVersionInfo& version) {
    struct Row {
        uint32_t major;
        uint32_t minor;
        const char16_t* workstation;
        const char16_t* server;
    };
    static const Row rows[] = {
        {6, 0, u"Windows Vista", u"Windows Server 2008"},
        {6, 1, u"Windows 7", u"Windows Server 2008 R2"},
        {6, 2, u"Windows 8", u"Windows Server 2012"},
        {6, 3, u"Windows 8.1", u"Windows Server 2012 R2"},
        {10, 0, u"Windows 10", u"Windows Server 2016"},
    };
    for (const Row& row : rows) {
        if (row.major == version.majorVersion && row.minor == version.minorVersion) {
            // Any product type other than the workstation type picks the server name.
            return version.productType == kWorkstationProductType ? row.workstation : row.server;
        }
    }
    return nullptr;
}

int32_t AsNumber(uint32_t value) {
    return static_cast<int32_t>(value);
}

}  // namespace

WideString WindowsVersionName(const OsVersionInfo& version, bool serverR2, bool nativeX64) {
    WideString name;
    // minorVersion 0, 1 or 2 indexes the array directly, so the bound test keeps the index inside
    // the three names.
    if (version.majorVersion == 5 && version.minorVersion <= 2) {
        const char16_t* names[] = {u"Windows 2000", u"Windows XP",
                                   NameOfVersion52(version, serverR2, nativeX64)};
        name.Assign(names[version.minorVersion]);
    } else if (const char16_t* known = NameOfVersion6Or10(version)) {
        name.Assign(known);
    } else {
        // Example: an unlisted version 6.4 gives "Windows 6.4".
        name.Format(u"Windows %d.%d", AsNumber(version.majorVersion),
                    AsNumber(version.minorVersion));
    }
    // Example: service pack 2.1 appends " ServicePack 2.1"; the minor number is added only when
    // the major is non-zero.
    if (version.servicePackMajor != 0) {
        WideString servicePack;
        servicePack.Format(u" ServicePack %d", AsNumber(version.servicePackMajor));
        name.Append(servicePack);
        if (version.servicePackMinor != 0) {
            servicePack.Format(u".%d", AsNumber(version.servicePackMinor));
            name.Append(servicePack);
        }
    }
    return name;
}

WideString DescribeLinux(const std::string& prettyName, const std::string& kernelRelease,
                         const std::string& machine, OsVersionInfo& version, bool& is64Bit) {
    version = OsVersionInfo();
    char* end = nullptr;
    // strtoul stops at the first non-digit: "6.1.0-13-amd64" gives major 6 with end at the first
    // dot, then minor 1.
    version.majorVersion = static_cast<uint32_t>(std::strtoul(kernelRelease.c_str(), &end, 10));
    // For an empty release, end points at the terminator, so minorVersion stays 0.
    if (*end == '.') {
        version.minorVersion = static_cast<uint32_t>(std::strtoul(end + 1, nullptr, 10));
    }
    version.productType = kWorkstationProductType;
    // Only x86_64 counts as 64-bit here; aarch64 gives false.
    is64Bit = machine == "x86_64";
    if (!prettyName.empty()) {
        return Utf8ToWide(prettyName);
    }
    // Without a pretty name the result is "Linux" followed by the release, such as "Linux
    // 6.1.0-13-amd64", or plain "Linux" when the release is empty.
    return Utf8ToWide(kernelRelease.empty() ? std::string("Linux") : "Linux " + kernelRelease);
}

WideString DescribeOperatingSystem(OsVersionInfo& version, bool& is64Bit) {
    const KernelInfo kernel = ReadKernelInfo();
    return DescribeLinux(ReadOsPrettyName(), kernel.release, kernel.machine, version, is64Bit);
}

}  // namespace quarnel
