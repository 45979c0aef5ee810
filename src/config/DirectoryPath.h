#pragma once

#include <vector>

#include "config/PathStyle.h"
#include "text/WideString.h"

namespace quarnel {

// A directory path split into its root, whether it is absolute, and its folder names.
//
// Parsing never fails: odd texts give odd but well-formed parts. Components are never empty
// texts; ".." collapses with the folder before it when it is parsed (never when appended).
// A value without shared state: any thread may use its own objects.
class DirectoryPath {
  public:
    explicit DirectoryPath(PathStyle style = kNativePathStyle) : style_(style) {}

    // Replaces every part with those of `text`, in this object's style.
    void Parse(const WideString& text);

    // `root`, the composing separator when absolute, the components joined with it; with
    // `withTrailingSeparator`, one more separator when the text is not empty and does not end
    // in one already.
    WideString ToString(bool withTrailingSeparator) const;

    // Appends the components of the relative `other` without collapsing "..". Refuses (false,
    // nothing changed) when `other` is absolute or names a root other than this one (ignoring
    // ASCII case).
    bool AppendRelative(const DirectoryPath& other);

    // The process's current directory in the native style; empty when it cannot be determined.
    static DirectoryPath CurrentDirectory();

    // Empty for none; in the Windows style a drive designator as written ("C:") or two
    // backslashes and a server name ("\\server").
    const WideString& root() const { return root_; }
    bool isAbsolute() const { return isAbsolute_; }
    const std::vector<WideString>& components() const { return components_; }
    PathStyle style() const { return style_; }

  private:
    void ParseComponents(const WideString& text);
    void CollapseParentReferences();

    PathStyle style_;
    WideString root_;
    bool isAbsolute_ = false;
    std::vector<WideString> components_;
};

}  // namespace quarnel
