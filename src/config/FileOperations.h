#pragma once

#include "text/WideString.h"

namespace quarnel {

// The file operations of the configure run and the download, on native paths. Each returns true
// on success; the system's own error is not passed on. Safe on any thread.

// Creates the directories above `path` that are missing, outermost first. False when `path` has
// no directory part or one of them cannot be created.
bool CreateParentDirectories(const WideString& path);

// Creates one directory; true when it was created or is already there.
bool MakeDirectory(const WideString& path);

// Copies the file `source` over `target`: first creates the missing directories above the target,
// then replaces the target, read-only or not, with the whole copy at once. The copy keeps the
// source's permission bits, so a copy of an executable stays executable. False for a missing
// source, an unwritable target or a failed copy.
bool CopyFileTo(const WideString& source, const WideString& target);

}  // namespace quarnel
