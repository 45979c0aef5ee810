#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "text/WideString.h"

namespace quarnel {

// Base64 as the service speaks it: the standard alphabet with "=" padding, written on one line.
// Stateless; safe on any thread.

// The Base64 text of `count` bytes at `bytes`, without line breaks.
WideString Base64Encode(const void* bytes, size_t count);

// Decodes `text` up to its first zero code unit, skipping spaces, tabs and line breaks.
// The text must be whole groups of four characters, "=" only as the padding of the last group.
// On success `bytes` holds the decoded bytes and the result is true; otherwise `bytes` is empty.
bool Base64Decode(const char16_t* text, std::vector<uint8_t>& bytes);

}  // namespace quarnel
