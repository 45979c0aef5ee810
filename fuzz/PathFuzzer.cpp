// Path parsing in both styles on any text. Property: a parsed path without ".." composes to a text
// that parses to the same path. (With "..", a second parse may collapse further: the collapsing
// stops once a ".." reaches the first position, by design. In the Windows style any text whose
// second character is ':' is a drive path, so components holding ':' (as "a\..\C:x" or "\:x"
// leave them) may compose to a text that reads as a drive: the notation cannot tell them apart.
// The trailing separator is left out of the check: it makes the bare drive-relative "C:" read
// as the absolute "C:\".)

#include <algorithm>

#include "FuzzInput.h"
#include "config/DirectoryPath.h"
#include "config/FilePath.h"

namespace {

using namespace quarnel;

void CheckStyle(const WideString& text, PathStyle style) {
    DirectoryPath directory(style);
    directory.Parse(text);
    FilePath file(text, style);
    const auto& components = directory.components();
    const bool mayReadAsDrive =
        style == PathStyle::Windows &&
        std::any_of(components.begin(), components.end(),
                    [](const WideString& c) { return c.find(u':') != WideString::npos; });
    if (!mayReadAsDrive &&
        std::find(components.begin(), components.end(), WideString(u"..")) == components.end()) {
        const WideString composed = directory.ToString(false);
        DirectoryPath again(style);
        again.Parse(composed);
        fuzzing::Require(again.ToString(false) == composed);
        fuzzing::Require(again.components() == components);
        fuzzing::Require(again.isAbsolute() == directory.isAbsolute());
        const WideString full = file.FullPath();
        fuzzing::Require(FilePath(full, style).FullPath() == full);
    }
    DirectoryPath other(style);
    other.Parse(file.FullPath());
    directory.AppendRelative(other);
    file.SetExtension(u"exe");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const WideString text =
        size % 2 == 0 ? fuzzing::UnitsOf(data, size) : fuzzing::WidenedOf(data, size);
    CheckStyle(text, PathStyle::Posix);
    CheckStyle(text, PathStyle::Windows);
    return 0;
}
