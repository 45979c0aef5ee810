#include "config/ConfigureCopy.h"

#include "config/EmbeddedConfiguration.h"
#include "config/FileOperations.h"
#include "config/FilePath.h"
#include "platform/FileSystem.h"
#include "platform/ResourceUpdater.h"
#include "text/Conversion.h"

namespace quarnel {
namespace {

// The target as given, made absolute against the current directory and given an extension.
FilePath PlaceTarget(const WideString& targetFile) {
    FilePath target(targetFile);
    if (!target.IsAbsolute()) {
        DirectoryPath directory = DirectoryPath::CurrentDirectory();
        directory.AppendRelative(target.directory());
        target = FilePath(directory, target.fileName());
    }
    if (target.extension().IsEmpty()) {
        target.SetExtension(u"exe");
    }
    return target;
}

bool AddValue(ResourceUpdater& updater, const char16_t* name, const WideString& value) {
    const std::vector<uint8_t> data = EncodeEmbeddedValue(value);
    return updater.Add(kConfigurationResourceType, name, kConfigurationResourceLanguage,
                       data.data(), data.size());
}

}  // namespace

int32_t ConfigureCopy(const WideString& targetFile, const WideString& productAndEdition,
                      const WideString& platform, const WideString& language) {
    // The copy reads the running program's own file; when that cannot be opened the copy fails.
    const FilePath source(SystemBytesToWide(kOwnExecutable));
    const FilePath target = PlaceTarget(targetFile);
    if (!CopyFileTo(source.FullPath(), target.FullPath())) {
        return kConfigureFailed;
    }
    ResourceUpdater updater;
    updater.Begin(WideToSystemBytes(target.FullPath()));
    bool written = AddValue(updater, kProductAndEditionName, productAndEdition);
    written = AddValue(updater, kPlatformName, platform) && written;
    written = AddValue(updater, kLanguageName, language) && written;
    // A failed Add has discarded the update already; a failed commit leaves the copy with the
    // source's values, which is a failure too.
    return written && updater.Commit() ? kConfigureSucceeded : kConfigureFailed;
}

}  // namespace quarnel
