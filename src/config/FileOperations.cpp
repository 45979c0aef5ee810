#include "config/FileOperations.h"

#include "config/FilePath.h"
#include "platform/FileSystem.h"
#include "text/Conversion.h"

namespace quarnel {
namespace {

std::string NativeText(const WideString& path) {
    return WideToSystemBytes(path);
}

}  // namespace

bool CreateParentDirectories(const WideString& path) {
    const WideString parent = FilePath(path).directory().ToString(false);
    if (parent.IsEmpty() || parent == path) {
        return false;
    }
    if (CreateOneDirectory(NativeText(parent)) != DirectoryCreation::Failed) {
        return true;
    }
    return CreateParentDirectories(parent) && MakeDirectory(parent);
}

bool MakeDirectory(const WideString& path) {
    return CreateOneDirectory(NativeText(path)) != DirectoryCreation::Failed;
}

bool CopyFileTo(const WideString& source, const WideString& target) {
    CreateParentDirectories(target);
    // A read-only target is replaced like any other: the copy is renamed over it, which the old
    // file's mode does not prevent, and a failed copy leaves the old file exactly as it was.
    return CopyFileReplacing(NativeText(source), NativeText(target));
}

}  // namespace quarnel
