#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

namespace quarnel {

// Starts a program with administrative rights and exactly one argument, waits for it without a
// time limit and returns one code for how it went.
//
// The program is given as an open, read-only descriptor of the file to run, not as a path, so that
// what starts is the file the caller holds, whatever happens to any name of it meanwhile. The
// descriptor stays open and owned by the caller; it must not be open for writing anywhere, or the
// kernel refuses to run the file. Programs starting with "#!" work: the interpreter reads the
// script through the same descriptor.
//
// Routes:
//   Direct  the program runs as a child of this process, through /proc/self/fd/N (the descriptor
//           is inherited by the child alone). Used when this process already runs as root.
//   Pkexec  `pkexec env [DISPLAY=…] [XAUTHORITY=…] [WAYLAND_DISPLAY=…] /proc/<pid>/fd/N ARG`, with
//           pkexec found on PATH. Only the display variables set in this process are passed on,
//           so that a graphical program can show its windows (pkexec clears the environment).
//           /proc/<pid>/fd/N names this process's descriptor; the root process pkexec starts may
//           open it even when this process is not dumpable.
//   Automatic  Direct when the effective user id is 0, otherwise Pkexec.
// Both start processes with posix_spawn; no shell ever parses the argument.
//
// Returns:
//   the program's exit status (0…255) when it exited normally; through pkexec, except:
//   kElevationRefused (3)  pkexec ended with 126: the user dismissed the authentication dialog;
//   kLaunchFailed          pkexec ended with 127 (not authorised, or pkexec failed), the program
//                          was killed by a signal, or it could not be started or waited for.
// Through pkexec, a program that itself exits with 126 or 127 reads as these two cases, and so do
// env's own 126 (the program cannot be run) and 127 (not found): pkexec and env replace themselves
// with the program, so one exit status carries all three.
//
// Blocks the calling thread until the program ends. Safe on any thread; it waits for its own child
// only, so it does not disturb other children of the process.

enum class ElevationRoute { Automatic, Direct, Pkexec };

inline constexpr uint32_t kElevationRefused = 3;
inline constexpr uint32_t kLaunchFailed = 0xFFFFFFFF;

uint32_t RunElevated(int programFd, const std::string& argument,
                     ElevationRoute route = ElevationRoute::Automatic);

// The route Automatic stands for in this process.
ElevationRoute ResolveElevationRoute(ElevationRoute route);

}  // namespace quarnel
