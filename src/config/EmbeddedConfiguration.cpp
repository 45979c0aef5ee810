#include "config/EmbeddedConfiguration.h"

namespace quarnel {

WideString ReadEmbeddedValue(const WideString& name) {
    return EmbeddedValueOf(ReadOwnResources(), name);
}

// The text runs up to the first 0x0000 unit; a value whose terminator is missing ends with its
// data, and an odd last byte is not part of any unit.
WideString EmbeddedValueOf(const ResourceMap& resources, const WideString& name) {
    const auto found = resources.find(
        ResourceKey{kConfigurationResourceType, name, kConfigurationResourceLanguage});
    WideString value;
    if (found == resources.end()) {
        return value;
    }
    const ResourceData& data = found->second;
    for (size_t i = 0; i + 1 < data.size(); i += 2) {
        const auto unit = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
        if (unit == u'\0') {
            break;
        }
        value.push_back(unit);
    }
    return value;
}

std::vector<uint8_t> EncodeEmbeddedValue(const WideString& value) {
    std::vector<uint8_t> data;
    data.reserve((value.size() + 1) * 2);
    for (const char16_t unit : value) {
        data.push_back(static_cast<uint8_t>(unit & 0xFF));
        data.push_back(static_cast<uint8_t>(unit >> 8));
    }
    data.push_back(0);
    data.push_back(0);
    return data;
}

}  // namespace quarnel
