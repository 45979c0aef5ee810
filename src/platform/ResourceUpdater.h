#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/ResourceContainer.h"
#include "platform/ScopedFd.h"

namespace quarnel {

// A scoped set of resource changes on one executable file.
//
// Begin opens the file and takes over the resources it already carries; each Add copies its data
// and adds the entry or replaces the one with the same key; Commit writes the program and the new
// container to a file beside the target and renames it over the target with the target's mode,
// so an interrupted update never leaves a half-written file. Discard drops the changes. The first
// failed Add discards the whole update by itself, and Add on an updater that is not open fails.
// Ending the object while an update is open commits it. The same resources always give the same
// bytes, so stamping a file twice with the same values gives identical files.
// Used by the configure run and the build's stamping step; one thread per object.
class ResourceUpdater {
  public:
    ResourceUpdater() = default;
    ResourceUpdater(const ResourceUpdater&) = delete;
    ResourceUpdater& operator=(const ResourceUpdater&) = delete;
    ~ResourceUpdater();

    // Opens `file` (a readable regular file) for changes. False, and nothing open, when it cannot
    // be read or an update is already open on this object.
    bool Begin(const std::string& file);
    // Adds or replaces resource (type, name, language) with a copy of `size` bytes at `data`.
    // False for a closed updater, an empty name, missing data, or a container that would grow
    // beyond kMaximumResourceBodySize; a failure on an open updater discards the update.
    bool Add(uint16_t type, const std::u16string& name, uint16_t language, const void* data,
             size_t size);
    // Writes the changes and closes the update. False when nothing was open or the file could not
    // be replaced (the target is then unchanged).
    bool Commit();
    // Drops the changes and closes the update; the file stays as it was.
    void Discard();

    bool IsOpen() const { return fd_.get() >= 0; }

  private:
    bool Fits(const std::u16string& name, size_t size) const;

    std::string file_;
    ScopedFd fd_;
    uint64_t programSize_ = 0;
    mode_t mode_ = 0;
    ResourceMap entries_;
};

}  // namespace quarnel
