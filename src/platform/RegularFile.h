#pragma once

#include <string>

namespace quarnel {

// Opening a file that must be a plain file of its own, and marking it runnable by its owner.
// Stateless; safe on any thread.

// Opens `path` for reading with O_NOFOLLOW and close-on-exec and returns the descriptor, which
// the caller closes. -1 when the path is missing or unreadable, its last component is a symbolic
// link, or it is anything but a regular file (a folder, a FIFO, a device, a socket). Opening a
// FIFO never blocks.
int OpenRegularFile(const std::string& path);

// Adds the owner-execute bit to the open file `fd` (through the descriptor, so it is that file
// whatever its name now names). False when the mode cannot be changed (say, another owner).
bool AddOwnerExecute(int fd);

}  // namespace quarnel
