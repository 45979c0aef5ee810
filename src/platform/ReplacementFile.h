#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace quarnel {

// A new version of a file, written beside it and then renamed over it in one step.
//
// Whoever replaces a whole file (the file copy, the resource update) writes through one of these:
// an interrupted writer leaves the old file untouched and, at worst, nothing but a hidden
// ".quarnel-XXXXXX" file in the same folder, which this object removes itself whenever it can.
// One object per replacement; not shared between threads.
class ReplacementFile {
  public:
    ReplacementFile() = default;
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;
    // Removes the temporary file unless it was published.
    ~ReplacementFile();

    // Creates the temporary file in the folder of `target`. False when that folder is missing or
    // not writable.
    bool Create(const std::string& target);
    // Appends `size` bytes.
    bool Write(const void* data, size_t size);
    // Appends the first `count` bytes of the open file `sourceFd`, read from its offset 0.
    bool CopyFrom(int sourceFd, uint64_t count);
    // Gives the new file `mode`'s permission bits, flushes it to disk and renames it over the
    // target. False (the target unchanged) when any step fails.
    bool Publish(mode_t mode);

  private:
    void Abandon();

    std::string target_;
    std::string temporary_;
    int fd_ = -1;
};

}  // namespace quarnel
