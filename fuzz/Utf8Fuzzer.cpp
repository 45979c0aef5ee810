// UTF-8 to UTF-16 and back. Properties: decoding then encoding keeps valid UTF-8 and the system
// bytes of any input unchanged (up to the first zero byte); well-formed UTF-16 survives a trip
// through UTF-8; the locale conversions take any text.

#include <algorithm>
#include <cstring>

#include "FuzzInput.h"
#include "text/Conversion.h"

namespace {

bool IsWellFormed(const quarnel::WideString& text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace quarnel;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string untilZero = bytes.substr(0, bytes.find('\0'));

    const WideString decoded = Utf8ToWide(data, size);
    const std::string encoded = WideToNarrow(decoded, kUtf8);
    fuzzing::Require(Utf8ToWide(encoded) == decoded);
    if (std::find(decoded.begin(), decoded.end(), u'\uFFFD') == decoded.end()) {
        fuzzing::Require(encoded == untilZero);
    }

    const WideString system = SystemBytesToWide(bytes);
    fuzzing::Require(WideToSystemBytes(system) == untilZero);

    WideString units = fuzzing::UnitsOf(data, size);
    units = units.substr(0, std::min(units.find(u'\0'), units.size()));
    if (IsWellFormed(units)) {
        fuzzing::Require(Utf8ToWide(WideToNarrow(units, kUtf8)) == units);
    }
    WideToNarrow(units, "ISO-8859-1");
    WideToNarrow(units, "ISO-2022-JP");
    return 0;
}
