#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "../service/DevServiceProcess.h"

namespace quarnel::testing {

// A private D-Bus session bus with the accessibility bus of at-spi2-core behind it, so that a
// program started with Address() as its DBUS_SESSION_BUS_ADDRESS can be read the way a screen
// reader reads it (pyatspi, run by kPython). Both buses start with the object and end with it;
// nothing is shared with the user's own session.
//
// Address() is empty when the buses or the Python bindings are not available; Problem() then
// says what is missing. Used by one test at a time, from the test's thread.
class AccessibilityBus {
  public:
    // The interpreter whose packages include the system's pyatspi.
    static constexpr const char* kPython = "/usr/bin/python3";

    // `display` is the X display the programs on the bus show their windows on.
    explicit AccessibilityBus(const std::string& display);
    ~AccessibilityBus();
    AccessibilityBus(const AccessibilityBus&) = delete;
    AccessibilityBus& operator=(const AccessibilityBus&) = delete;

    // The session bus's address, for DBUS_SESSION_BUS_ADDRESS; "" when unavailable.
    const std::string& Address() const { return address_; }
    const std::string& Problem() const { return problem_; }
    // The environment entries ("NAME=value") a program on these buses needs, display included.
    std::vector<std::string> Environment() const;

  private:
    bool StartSessionBus();
    bool StartAccessibilityBus();

    std::string display_;
    TemporaryFolder folder_;
    pid_t sessionBus_ = -1;
    pid_t launcher_ = -1;
    std::string address_;
    std::string problem_;
};

}  // namespace quarnel::testing
