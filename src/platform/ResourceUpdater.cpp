/*
 * Keeps one executable's resource map in memory between Begin and Commit. Begin reads the existing
 * container through ReadResourceContainer and keeps the descriptor open. Add edits the map, and
 * Commit copies the first programSize_ bytes of that descriptor, followed by a newly serialized
 * container, into a ReplacementFile that it then publishes. Every path that ends an update goes
 * through Discard, so Begin may be called again afterwards. IsOpen depends on fd_ alone, which
 * makes the descriptor the open flag that every method checks first.
 */
#include "platform/ResourceUpdater.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "platform/ReplacementFile.h"

namespace quarnel {

// A destroyed open updater writes its changes, and the result of Commit is lost here.
ResourceUpdater::~ResourceUpdater() {
    if (IsOpen()) {
        Commit();
    }
}

bool ResourceUpdater::Begin(const std::string& file) {
    if (IsOpen()) {
        return false;
    }
    // The local ScopedFd closes the descriptor on each early return; ownership moves to fd_ only
    // after every check has passed.
    ScopedFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat status {};
    if (fd.get() < 0 || ::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return false;
    }
    // A file with no valid container gives a programSize equal to fileSize and no entries, so
    // Commit then appends a container after the whole file.
    ResourceContainer container =
        ReadResourceContainer(fd.get(), static_cast<uint64_t>(status.st_size));
    file_ = file;
    fd_.Reset(fd.Release());
    programSize_ = container.programSize;
    mode_ = status.st_mode;
    entries_ = std::move(container.entries);
    return true;
}

bool ResourceUpdater::Add(uint16_t type, const std::u16string& name, uint16_t language,
                          const void* data, size_t size) {
    if (!IsOpen()) {
        return false;
    }
    // A null pointer with size 0 is accepted and stores an empty data vector.
    if (name.empty() || (data == nullptr && size > 0) || !Fits(name, size)) {
        Discard();
        return false;
    }
    const auto* bytes = static_cast<const uint8_t*>(data);
    // Assigning through operator[] replaces the data of an existing key, and the map keeps the key
    // order that serialization follows.
    entries_[ResourceKey{type, name, language}] = ResourceData(bytes, bytes + size);
    return true;
}

// Whether the body stays within its bound once the entry is added (counting a replaced entry
// twice keeps this simple and errs on the safe side).
bool ResourceUpdater::Fits(const std::u16string& name, size_t size) const {
    // Example: a 4-unit name with 10 data bytes adds 12 + 8 + 10 = 30 bytes to the sum of the
    // existing entries.
    uint64_t body = ResourceEntrySize(name.size(), size);
    for (const auto& [key, data] : entries_) {
        body += ResourceEntrySize(key.name.size(), data.size());
    }
    return name.size() <= kMaximumResourceBodySize && size <= kMaximumResourceBodySize &&
           body <= kMaximumResourceBodySize;
}

bool ResourceUpdater::Commit() {
    if (!IsOpen()) {
        return false;
    }
    // When entries_ is empty the container is empty, so only the program bytes are written.
    const std::vector<uint8_t> container = SerializeResourceContainer(entries_);
    ReplacementFile replacement;
    // The && chain stops at the first failing step, so Publish runs only after every byte has been
    // copied and written.
    const bool written =
        replacement.Create(file_) && replacement.CopyFrom(fd_.get(), programSize_) &&
        replacement.Write(container.data(), container.size()) && replacement.Publish(mode_);
    // Discard runs whether or not the write succeeded, so a failed Commit needs a new Begin before
    // any retry.
    Discard();
    return written;
}

void ResourceUpdater::Discard() {
    fd_.Reset();
    entries_.clear();
    file_.clear();
    programSize_ = 0;
    mode_ = 0;
}

}  // namespace quarnel
