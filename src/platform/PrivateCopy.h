#pragma once

#include <string>

#include "platform/ScopedFd.h"

namespace quarnel {

// A copy of an open file that no other unprivileged process can reach or change, held through a
// read-only descriptor, so that the bytes checked through it are the bytes later run through it.
//
// Methods:
//   UnnamedFile   an O_TMPFILE file (no name in any folder) in a given folder, filled with
//                 copy_file_range: the kernel copies (or, where the file system can, shares the
//                 blocks with a reflink), so this process's memory does not grow with the file, and
//                 the data lives in the page cache, which the kernel may write out and reclaim.
//   SealedMemory  a memfd_create copy sealed against writing, growing and shrinking: works on any
//                 file system, but holds the whole file in memory (or swap) while it is open.
// Make tries UnnamedFile first and takes SealedMemory when that fails (a file system without
// unnamed files or mounted noexec, a folder this process may not write, no space left); MakeWith
// uses exactly the method given. Before either copy exists, the process is made non-dumpable
// (PR_SET_DUMPABLE 0) for the rest of its life: /proc/<pid>/fd, the only way left to the copy, is
// then closed to other processes of the same user (root may still open it), and so is attaching a
// debugger.
//
// The descriptor is read-only and close-on-exec, and no writable descriptor of the copy remains
// anywhere, so the kernel may run the copy. The copy disappears when the object does. One object
// per copy, used on one thread at a time.
class PrivateCopy {
  public:
    enum class Method { UnnamedFile, SealedMemory };

    // Copies everything from offset 0 to the end that the open regular file `sourceFd` had when
    // the copy began, into an unnamed file in `folder` (or sealed memory). False (nothing held)
    // when the copy cannot be made or a read or write fails.
    bool Make(int sourceFd, const std::string& folder);
    bool MakeWith(Method method, int sourceFd, const std::string& folder);

    // The read-only descriptor of the copy; -1 before a successful Make.
    int fd() const { return copy_.get(); }
    Method method() const { return method_; }

  private:
    ScopedFd copy_;
    Method method_ = Method::UnnamedFile;
};

}  // namespace quarnel
