#pragma once

#include "config/DirectoryPath.h"
#include "text/WideString.h"

namespace quarnel {

// A file path split into its directory and its file name, the name further into stem and
// extension at its last ".".
//
// Used by the configure run to place the stamped copy and by the download to derive alternative
// installer names. Parsing never fails. A value without shared state.
class FilePath {
  public:
    explicit FilePath(PathStyle style = kNativePathStyle) : directory_(style) {}
    // Parses `text` in `style`.
    explicit FilePath(const WideString& text, PathStyle style = kNativePathStyle);
    // A copy of `directory` and `fileName` (which holds no separator), in the directory's style.
    FilePath(const DirectoryPath& directory, const WideString& fileName);

    bool IsAbsolute() const { return directory_.isAbsolute(); }
    // The directory with a trailing separator, then the file name.
    WideString FullPath() const;
    // The file name becomes the stem, ".", `extension`.
    void SetExtension(const WideString& extension);

    const DirectoryPath& directory() const { return directory_; }
    // The name after the last separator, extension included.
    const WideString& fileName() const { return fileName_; }
    // The file name before its last "."; all of it without one.
    const WideString& stem() const { return stem_; }
    // The file name after its last ".", without the dot; empty without one.
    const WideString& extension() const { return extension_; }

  private:
    void SetFileName(const WideString& fileName);

    DirectoryPath directory_;
    WideString fileName_;
    WideString stem_;
    WideString extension_;
};

}  // namespace quarnel
