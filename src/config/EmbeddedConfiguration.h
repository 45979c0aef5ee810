#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ResourceContainer.h"
#include "text/WideString.h"

namespace quarnel {

// The three product codes a copy of the executable carries as resources: type 40, language 1033,
// data = the UTF-16LE code units followed by one 0x0000 unit, (length + 1) x 2 bytes.
//
// The generic executable carries "TD::Z", "win32" and "en"; the configure run writes a copy with
// other values. The wizard reads its own values once, at start. Reading never fails: a missing
// value is "". Safe on any thread.

inline constexpr uint16_t kConfigurationResourceType = 40;
inline constexpr uint16_t kConfigurationResourceLanguage = 1033;
inline constexpr char16_t kProductAndEditionName[] = u"PRODUCT_AND_EDITION_NAME";
inline constexpr char16_t kPlatformName[] = u"PLATFORM_NAME";
inline constexpr char16_t kLanguageName[] = u"LANGUAGE_NAME";

// The value `name` of the running executable.
WideString ReadEmbeddedValue(const WideString& name);

// The value `name` among `resources` (for instance those of another executable file, read with
// ReadResources).
WideString EmbeddedValueOf(const ResourceMap& resources, const WideString& name);

// The resource data that stores `value`: its code units little-endian, then a 0x0000 unit.
std::vector<uint8_t> EncodeEmbeddedValue(const WideString& value);

}  // namespace quarnel
