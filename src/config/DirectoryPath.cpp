/*
 * Splits a directory text into a root, an absolute flag and folder names, and composes it back.
 * Parse picks the root by style, either a Windows drive designator or a network server name.
 * ParseComponents then marks a leading separator as absolute, splits at every separator dropping
 * empty pieces, and collapses "..". ToString joins the parts with the style's composing separator,
 * and AppendRelative extends the list.
 */
#include "config/DirectoryPath.h"

#include "platform/FileSystem.h"
#include "text/Conversion.h"

namespace quarnel {
namespace {

bool IsParent(const WideString& component) {
    return component == u"..";
}

bool IsSeparator(PathStyle style, char16_t unit) {
    return SeparatorsOf(style).find(unit) != WideString::npos;
}

}  // namespace

void DirectoryPath::Parse(const WideString& text) {
    root_.Clear();
    isAbsolute_ = false;
    components_.clear();
    if (style_ == PathStyle::Windows && text.size() >= 2 && text[1] == u':') {
        // A drive path may be relative: "C:a" stays relative, while "C:\a\..\b" gives root "C:",
        // absolute, with components [b].
        root_ = text.substr(0, 2);
        ParseComponents(text.substr(2));
        return;
    }
    if (style_ == PathStyle::Windows && (text.StartsWith(u"\\\\") || text.StartsWith(u"//"))) {
        WideString server(text.substr(2));
        WideString rest;
        // For "\\srv\share\x" the server is "srv" and the rest "share\x"; the rest has no leading
        // separator, so the network root is marked absolute here.
        server.SplitAtFirstOf(SeparatorsOf(style_), server, rest);
        root_ = u"\\\\" + server;
        isAbsolute_ = true;
        ParseComponents(rest);
        return;
    }
    ParseComponents(text);
}

void DirectoryPath::ParseComponents(const WideString& text) {
    if (!text.empty() && IsSeparator(style_, text.front())) {
        isAbsolute_ = true;
    }
    components_ = text.Split(SeparatorsOf(style_), true);
    CollapseParentReferences();
}

// Each ".." after the first position takes the folder before it away. A ".." that meets another
// ".." before it stays, since it leads further up. Once a removal leaves a ".." in the first
// position, the rest stays as written.
void DirectoryPath::CollapseParentReferences() {
    // For [a, b, .., .., c], b and the first ".." go, then a and the second, leaving [c]; [a, ..,
    // .., b] leaves [.., b].
    size_t i = 1;
    while (i < components_.size()) {
        if (!IsParent(components_[i]) || IsParent(components_[i - 1])) {
            ++i;
            continue;
        }
        components_.erase(components_.begin() + static_cast<std::ptrdiff_t>(i - 1),
                          components_.begin() + static_cast<std::ptrdiff_t>(i + 1));
        --i;
        if (i == 0 && !components_.empty() && IsParent(components_[0])) {
            return;
        }
        i = i == 0 ? 1 : i;
    }
}

WideString DirectoryPath::ToString(bool withTrailingSeparator) const {
    const char16_t separator = ComposingSeparatorOf(style_);
    WideString text = root_;
    if (isAbsolute_) {
        text.push_back(separator);
    }
    for (size_t i = 0; i < components_.size(); ++i) {
        if (i > 0) {
            text.push_back(separator);
        }
        text.Append(components_[i]);
    }
    // A root-only text such as "/" already ends in the separator and is not doubled; an empty
    // relative path stays empty, so a file path on it is the bare name.
    if (withTrailingSeparator && !text.IsEmpty() && !text.EndsWith(separator)) {
        text.push_back(separator);
    }
    return text;
}

bool DirectoryPath::AppendRelative(const DirectoryPath& other) {
    if (other.isAbsolute_) {
        return false;
    }
    if (!other.root_.IsEmpty() && !other.root_.Equals(root_.c_str(), false)) {
        return false;
    }
    components_.insert(components_.end(), other.components_.begin(), other.components_.end());
    return true;
}

DirectoryPath DirectoryPath::CurrentDirectory() {
    DirectoryPath directory(kNativePathStyle);
    directory.Parse(SystemBytesToWide(CurrentDirectoryText()));
    return directory;
}

}  // namespace quarnel
