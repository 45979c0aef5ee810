#include "config/FilePath.h"

namespace quarnel {
namespace {

// True when the separator at `position` ends the root of `text` itself: it is the first code unit,
// or in the Windows style it directly follows a drive designator at the start ("C:\").
bool SeparatorBelongsToRoot(const WideString& text, size_t position, PathStyle style) {
    return position == 0 || (style == PathStyle::Windows && position == 2 && text[1] == u':');
}

}  // namespace

FilePath::FilePath(const WideString& text, PathStyle style) : directory_(style) {
    WideString directoryText;
    WideString fileName;
    if (!text.SplitAtLastOf(SeparatorsOf(style), directoryText, fileName)) {
        SetFileName(text);
        return;
    }
    const size_t separator = directoryText.size();
    if (SeparatorBelongsToRoot(text, separator, style)) {
        directoryText.push_back(text[separator]);
    }
    directory_.Parse(directoryText);
    SetFileName(fileName);
}

FilePath::FilePath(const DirectoryPath& directory, const WideString& fileName)
    : directory_(directory) {
    SetFileName(fileName);
}

WideString FilePath::FullPath() const {
    WideString text = directory_.ToString(true);
    text.Append(fileName_);
    return text;
}

void FilePath::SetExtension(const WideString& extension) {
    extension_ = extension;
    fileName_ = stem_ + u"." + extension_;
}

void FilePath::SetFileName(const WideString& fileName) {
    fileName_ = fileName;
    if (!fileName_.SplitAtLastOf(u".", stem_, extension_)) {
        stem_ = fileName_;
        extension_.Clear();
    }
}

}  // namespace quarnel
