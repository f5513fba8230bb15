#pragma once

#include <QString>

namespace mirvalo {

class AppWindow;

// For the demo on a virtual display: once the tray icon is in place, opens its menu beside it, saves
// a picture of the whole screen to `file` and quits. The process exit code says whether it was saved.
void takeDesktopShot(AppWindow& window, const QString& file);

} // namespace mirvalo
