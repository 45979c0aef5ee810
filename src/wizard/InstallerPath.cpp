#include "wizard/InstallerPath.h"

#include <QFile>
#include <QStandardPaths>

#include <sys/stat.h>
#include <cerrno>
#include <filesystem>

#include "ui/QtText.h"

namespace quarnel {
namespace {

// True when `folder` is a directory, after creating it (and its parents) when missing; the
// folders created here are owner-only.
bool EnsureFolder(const std::string& folder) {
    std::error_code error;
    if (std::filesystem::is_directory(folder, error)) {
        return true;
    }
    const std::filesystem::path path(folder);
    if (path.has_parent_path() && path.parent_path() != path &&
        !EnsureFolder(path.parent_path().string())) {
        return false;
    }
    return ::mkdir(folder.c_str(), S_IRWXU) == 0 || errno == EEXIST;
}

}  // namespace

WideString PlanInstallerPath(const WideString& downloadUrl) {
    const QString location = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (location.isEmpty() || !EnsureFolder(QFile::encodeName(location).toStdString())) {
        return WideString();
    }
    WideString path = ToWideString(location);
    path.Append(u"/");
    path.Append(downloadUrl.FileNameOf());
    return path;
}

}  // namespace quarnel
