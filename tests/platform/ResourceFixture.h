#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "platform/ResourceContainer.h"
#include "platform/ResourceUpdater.h"

namespace quarnel::testing {

inline ResourceData Bytes(const std::string& text) {
    return ResourceData(text.begin(), text.end());
}

// Some bytes standing in for a program, different for each seed.
inline std::vector<uint8_t> ProgramBytes(size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(size);
    for (uint8_t& byte : bytes) {
        byte = static_cast<uint8_t>(random());
    }
    return bytes;
}

// Three entries that differ in each part of the key.
inline ResourceMap SampleEntries() {
    return {
        {{40, u"PLATFORM_NAME", 1033}, Bytes("w\0i\0n\0\0\0")},
        {{40, u"PLATFORM_NAME", 1031}, Bytes("other language")},
        {{3, u"ICON", 0}, Bytes("")},
    };
}

// Applies `entries` to `file` in one update; true when it was committed.
inline bool Stamp(const std::string& file, const ResourceMap& entries) {
    ResourceUpdater updater;
    if (!updater.Begin(file)) {
        return false;
    }
    for (const auto& [key, data] : entries) {
        if (!updater.Add(key.type, key.name, key.language, data.data(), data.size())) {
            return false;
        }
    }
    return updater.Commit();
}

}  // namespace quarnel::testing
