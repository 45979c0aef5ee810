#pragma once

namespace quarnel {

// Whether a window can be shown: true when QT_QPA_PLATFORM names a platform (the caller chose
// one, such as offscreen), when the X server named by DISPLAY accepts a connection, or when the
// Wayland compositor named by WAYLAND_DISPLAY does. A reachable server may still refuse the
// client later (for instance without the right X authority); this only rules out the case of no
// display at all, in which the window system would end the process. Safe on any thread.
bool DisplayReachable();

}  // namespace quarnel
