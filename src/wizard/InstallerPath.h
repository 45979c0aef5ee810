#pragma once

#include "text/WideString.h"

namespace quarnel {

// Where the wizard plans to save the installer: the user's Downloads folder (the desktop's XDG
// setting, else ~/Downloads), "/", and the last segment of the installer's URL. A missing Downloads
// folder is created, readable only by its owner, as the desktop would on first use. When no folder
// can be found or created the result is empty, so the download fails to open a file rather than
// writing somewhere the user would not look. Called on the UI thread (Qt's standard paths).
WideString PlanInstallerPath(const WideString& downloadUrl);

}  // namespace quarnel
