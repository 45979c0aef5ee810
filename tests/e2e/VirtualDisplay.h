#pragma once

#include <sys/types.h>

#include <string>

namespace quarnel::testing {

// A real X server without a screen (Xvfb, 1024 x 768), started with the object and ended with it.
// Name() is empty when it could not be started.
class VirtualDisplay {
  public:
    VirtualDisplay();
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    // ":<number>", for DISPLAY.
    const std::string& Name() const { return name_; }

  private:
    pid_t pid_ = -1;
    std::string name_;
};

}  // namespace quarnel::testing
