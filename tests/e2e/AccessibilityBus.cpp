/*
 * Checks that the at-spi2-core launcher and registry are installed and that the system Python can
 * import pyatspi, then starts a private dbus-daemon and the accessibility bus launcher against it,
 * both writing under the object's temporary folder. The session bus must come up first, because
 * the launcher gets its address through Environment(). On any failed check or start, problem_
 * records the reason and address_ is cleared. The destructor stops the launcher before the session
 * bus.
 */
#include "AccessibilityBus.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "ProcessRunner.h"

namespace quarnel::testing {
namespace {

constexpr const char* kLauncher = "/usr/libexec/at-spi-bus-launcher";
constexpr const char* kRegistry = "/usr/libexec/at-spi2-registryd";

void Stop(pid_t pid) {
    if (pid > 0) {
        ::kill(pid, SIGTERM);
        // WaitForProcess reaps the process and falls back to SIGKILL if it is still running after
        // 5 s.
        WaitForProcess(pid, 5);
    }
}

// Calls `ready` every 50 ms until it holds or `seconds` pass.
template <typename Check>
bool WaitUntil(double seconds, Check ready) {
    // The condition is checked before any sleep, so one that already holds returns at once; 10 s
    // becomes a 10000 ms deadline.
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(static_cast<long>(seconds * 1000));
    while (!ready()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

}  // namespace

AccessibilityBus::AccessibilityBus(const std::string& display) : display_(display) {
    if (::access(kLauncher, X_OK) != 0 || ::access(kRegistry, X_OK) != 0) {
        problem_ = "at-spi2-core is not installed (no " + std::string(kLauncher) + ")";
    } else if (RunProcess({kPython, "-c", "import pyatspi"}, EnvironmentWith({}), 30) != 0) {
        problem_ = std::string(kPython) + " cannot import pyatspi (package python3-pyatspi)";
    } else if (StartSessionBus() && StartAccessibilityBus()) {
        return;
    }
    // The session bus may already have set address_ before the accessibility bus failed, so it is
    // cleared here to keep Address() empty on every failure.
    address_.clear();
}

AccessibilityBus::~AccessibilityBus() {
    // The launcher ends the accessibility bus it started.
    Stop(launcher_);
    Stop(sessionBus_);
}

std::vector<std::string> AccessibilityBus::Environment() const {
    return {"DBUS_SESSION_BUS_ADDRESS=" + address_, "DISPLAY=" + display_,
            "XDG_RUNTIME_DIR=" + folder_.Path().string()};
}

bool AccessibilityBus::StartSessionBus() {
    const auto addressFile = folder_.Path() / "session-bus.txt";
    sessionBus_ = StartProcess({"dbus-daemon", "--session", "--nofork", "--print-address=1"},
                               EnvironmentWith({}), addressFile.string());
    // Standard error shares addressFile, so on failure the daemon's own message ends up in
    // problem_. A result is taken only when the file starts with "unix:" and holds a full line, so
    // a half-written address is never used.
    const bool printed = sessionBus_ > 0 && WaitUntil(10, [&] {
                             const std::string text = ReadFile(addressFile);
                             const size_t end = text.find('\n');
                             if (text.rfind("unix:", 0) != 0 || end == std::string::npos) {
                                 return false;
                             }
                             address_ = text.substr(0, end);
                             return true;
                         });
    if (!printed) {
        problem_ = "dbus-daemon did not start a session bus: " + ReadFile(addressFile);
    }
    return printed;
}

// The launcher keeps the accessibility bus's socket under XDG_RUNTIME_DIR, here the object's own
// folder, and answers org.a11y.Bus.GetAddress on the session bus once that bus is up.
bool AccessibilityBus::StartAccessibilityBus() {
    const auto log = folder_.Path() / "launcher.log";
    // The test's own environment plus this bus's address, display and runtime folder, so the
    // launcher registers on the private session bus.
    const std::vector<std::string> environment = EnvironmentWith(Environment());
    launcher_ = StartProcess({kLauncher, "--launch-immediately"}, environment, log.string());
    const bool answered =
        launcher_ > 0 && WaitUntil(10, [&] {
            // Each GetAddress call is limited to 5 s and repeated until it succeeds or 10 s have
            // passed.
            return RunProcess({"dbus-send", "--session", "--dest=org.a11y.Bus", "--print-reply",
                               "/org/a11y/bus", "org.a11y.Bus.GetAddress"},
                              environment, 5) == 0;
        });
    if (!answered) {
        problem_ = "the accessibility bus did not start: " + ReadFile(log);
    }
    return answered;
}

}  // namespace quarnel::testing
