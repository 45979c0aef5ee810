#pragma once

#include "text/WideString.h"

namespace quarnel {

// How a path text is split and composed.
//
// Posix is the style of the file system the program runs on: only "/" separates and composes, and
// there are no drive designators, network names or long-path prefixes ("//x" is the absolute
// directory "x"). Windows is the style of the paths the vendor's tools and documents write: "\"
// and "/" both separate, "\" composes, "C:" is a drive root and "\\server" a network root.
// Everything else (splitting, the ".." rule, composing) is the same for both.
enum class PathStyle { Posix, Windows };

// The style of the file system this program runs on.
inline constexpr PathStyle kNativePathStyle = PathStyle::Posix;

// The code units that separate path components in `style`.
inline WideString SeparatorsOf(PathStyle style) {
    return style == PathStyle::Windows ? WideString(u"\\/") : WideString(u"/");
}

// The code unit that composed texts of `style` put between components.
inline char16_t ComposingSeparatorOf(PathStyle style) {
    return style == PathStyle::Windows ? u'\\' : u'/';
}

}  // namespace quarnel
