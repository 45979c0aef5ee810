#pragma once

#include <cstdint>

#include "text/WideString.h"

namespace quarnel {

// The configure run: copies the running executable to `targetFile` and stamps the copy with the
// three product codes.
//
// A relative target is resolved against the current directory; a target without an extension
// gets "exe". Missing folders above the target are created and a read-only target is replaced.
// The values are written unchanged. Called by the application object on the main thread.

inline constexpr int32_t kConfigureSucceeded = 0;
inline constexpr int32_t kConfigureFailed = -5;

// kConfigureSucceeded when the copy was made and all three values were written, otherwise
// kConfigureFailed (the target then holds nothing new, or
// the copy with the source's values).
int32_t ConfigureCopy(const WideString& targetFile, const WideString& productAndEdition,
                      const WideString& platform, const WideString& language);

}  // namespace quarnel
