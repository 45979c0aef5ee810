/*
 * Decides whether a display server exists by trying a connection to it. QT_QPA_PLATFORM is checked
 * first, then the X server parsed from DISPLAY over a local or TCP socket, then the Wayland
 * socket; the sockets are only connected, never written to.
 */
#include "platform/DisplayConnection.h"

#include <netdb.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/ScopedFd.h"

namespace quarnel {
namespace {

// An unset variable and an empty one both read as empty text.
std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

// `abstractName` puts the name in Linux's abstract socket namespace, where X servers listen too.
bool ConnectsToLocalSocket(const std::string& path, bool abstractName) {
    // An abstract name keeps the first byte of sun_path zero and follows it. The size check leaves
    // a spare byte, and the length counts only the name bytes, since every byte of an abstract
    // name counts.
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const size_t offset = abstractName ? 1 : 0;
    if (path.size() + offset >= sizeof address.sun_path) {
        return false;
    }
    std::memcpy(address.sun_path + offset, path.data(), path.size());
    const ScopedFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const auto length =
        static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size());
    return socket.get() >= 0 &&
           ::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), length) == 0;
}

bool ConnectsToTcp(const std::string& host, int port) {
    addrinfo hints = {};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) {
        return false;
    }
    bool connected = false;
    // Tries each resolved address in turn and stops at the first that connects.
    for (const addrinfo* entry = found; entry != nullptr && !connected; entry = entry->ai_next) {
        const ScopedFd socket(::socket(entry->ai_family, entry->ai_socktype | SOCK_CLOEXEC, 0));
        connected =
            socket.get() >= 0 && ::connect(socket.get(), entry->ai_addr, entry->ai_addrlen) == 0;
    }
    ::freeaddrinfo(found);
    return connected;
}

// DISPLAY is "[host]:number[.screen]"; no host (or "unix") means the local socket.
bool XServerReachable() {
    const std::string display = Environment("DISPLAY");
    // The last colon splits the host from the number, so a host with colons of its own still
    // parses. "localhost:10.0" gives host "localhost" and number 10, with the screen after the dot
    // ignored, and so TCP port 6010.
    const size_t colon = display.rfind(':');
    if (colon == std::string::npos || colon + 1 >= display.size()) {
        return false;
    }
    const std::string host = display.substr(0, colon);
    char* end = nullptr;
    const long number = std::strtol(display.c_str() + colon + 1, &end, 10);
    // Refused when there are no digits, or when 6000 + number would pass 65535.
    if (end == display.c_str() + colon + 1 || number < 0 || number > 65535 - 6000) {
        return false;
    }
    if (host.empty() || host == "unix") {
        const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
        return ConnectsToLocalSocket(path, true) || ConnectsToLocalSocket(path, false);
    }
    return ConnectsToTcp(host, 6000 + static_cast<int>(number));
}

bool WaylandReachable() {
    const std::string name = Environment("WAYLAND_DISPLAY");
    if (name.empty()) {
        return false;
    }
    // An absolute name is the socket path itself; otherwise the name lies in XDG_RUNTIME_DIR, and
    // without that directory there is no Wayland display.
    if (name.front() == '/') {
        return ConnectsToLocalSocket(name, false);
    }
    const std::string runtime = Environment("XDG_RUNTIME_DIR");
    return !runtime.empty() && ConnectsToLocalSocket(runtime + "/" + name, false);
}

}  // namespace

bool DisplayReachable() {
    return !Environment("QT_QPA_PLATFORM").empty() || XServerReachable() || WaylandReachable();
}

}  // namespace quarnel
