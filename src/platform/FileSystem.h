#pragma once

#include <string>

namespace quarnel {

// The file-system calls of the configure run and the path library, on POSIX.
//
// Paths are narrow texts in the file system's encoding (UTF-8). "Read-only" means that the owner
// write bit is missing. Stateless; safe on any thread, though the current directory is the
// process's and may be changed by others.

// The process's current directory; empty when it cannot be determined.
std::string CurrentDirectoryText();

// The running program's own file: the kernel's link to the file the process was started from. It
// opens that file even when its name has since been replaced or removed (say, by a rebuild).
inline constexpr char kOwnExecutable[] = "/proc/self/exe";

enum class DirectoryCreation { Created, AlreadyExists, Failed };

// Creates one directory with the default permissions (0777 less the umask). AlreadyExists when
// something is already there under that name.
DirectoryCreation CreateOneDirectory(const std::string& path);

// Copies the regular file `source` over `target`, replacing what is there. The copy is written
// beside the target and renamed into place, so the target is either the old file or the whole
// copy, never a part of it; it gets the source's permission bits (rwx for owner, group, others).
// False for a missing or unreadable source, an unwritable target folder, or a failed write.
bool CopyFileReplacing(const std::string& source, const std::string& target);

}  // namespace quarnel
