#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "text/WideString.h"

namespace quarnel::fuzzing {

// Helpers the fuzz targets share: the fuzzer's bytes as the texts a parser takes, and the check
// that ends the run with a finding when a property does not hold. Any code of the targets may
// call them.

// The bytes as a text of UTF-16 code units, two bytes (little-endian) each; an odd last byte is
// dropped.
inline WideString UnitsOf(const uint8_t* data, size_t size) {
    WideString text;
    for (size_t i = 0; i + 1 < size; i += 2) {
        text.push_back(static_cast<char16_t>(data[i] | data[i + 1] << 8));
    }
    return text;
}

// The bytes as a text of code units U+0000 to U+00FF, one per byte.
inline WideString WidenedOf(const uint8_t* data, size_t size) {
    WideString text;
    for (size_t i = 0; i < size; ++i) {
        text.push_back(static_cast<char16_t>(data[i]));
    }
    return text;
}

// The bytes cut at every zero byte (an empty input gives no piece).
inline std::vector<std::string> PiecesOf(const uint8_t* data, size_t size) {
    std::vector<std::string> pieces;
    std::string piece;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            pieces.push_back(piece);
            piece.clear();
        } else {
            piece.push_back(static_cast<char>(data[i]));
        }
    }
    if (size > 0) {
        pieces.push_back(piece);
    }
    return pieces;
}

// Ends the run (a finding) when a property does not hold.
inline void Require(bool holds) {
    if (!holds) {
        std::abort();
    }
}

}  // namespace quarnel::fuzzing
