#pragma once

#include <cstdint>
#include <string>

#include "text/WideString.h"

namespace quarnel {

// The operating-system description that the status report carries: a readable name, the version
// numbers of the extended version record and whether the machine is 64-bit x86. Called by the
// status report on the UI thread; the pure functions are safe anywhere.

// The fields of the version record that the report writes.
struct OsVersionInfo {
    uint32_t majorVersion = 0;
    uint32_t minorVersion = 0;
    uint32_t servicePackMajor = 0;
    uint32_t servicePackMinor = 0;
    uint16_t suiteMask = 0;
    uint8_t productType = 0;
};

inline constexpr uint8_t kWorkstationProductType = 1;

// The Windows name of a version record with its service pack suffix ("Windows 7 ServicePack 1").
// `serverR2` is the SM_SERVERR2 metric and `nativeX64` whether the native processor is x64; both
// matter only for version 5.2.
WideString WindowsVersionName(const OsVersionInfo& version, bool serverR2, bool nativeX64);

// The description of a Linux system: the distribution's display name (or "Linux" and the kernel
// release without one), the kernel's major and minor numbers, no service pack or suite, product
// type 1, and the 64-bit flag only for x86_64.
WideString DescribeLinux(const std::string& prettyName, const std::string& kernelRelease,
                         const std::string& machine, OsVersionInfo& version, bool& is64Bit);

// DescribeLinux of the running system (uname and os-release).
WideString DescribeOperatingSystem(OsVersionInfo& version, bool& is64Bit);

}  // namespace quarnel
