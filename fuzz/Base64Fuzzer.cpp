// Base64 decoding of any text, and the round trip: any bytes encode to a text that decodes to
// them, and a text that decodes re-encodes to a text that decodes to the same bytes.

#include "FuzzInput.h"
#include "text/Base64.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace quarnel;
    std::vector<uint8_t> bytes;
    const WideString text = fuzzing::WidenedOf(data, size);
    if (Base64Decode(text.c_str(), bytes)) {
        std::vector<uint8_t> again;
        fuzzing::Require(Base64Decode(Base64Encode(bytes.data(), bytes.size()).c_str(), again));
        fuzzing::Require(again == bytes);
    } else {
        fuzzing::Require(bytes.empty());
    }
    Base64Decode(fuzzing::UnitsOf(data, size).c_str(), bytes);

    std::vector<uint8_t> decoded;
    fuzzing::Require(Base64Decode(Base64Encode(data, size).c_str(), decoded));
    fuzzing::Require(decoded == std::vector<uint8_t>(data, data + size));
    return 0;
}
