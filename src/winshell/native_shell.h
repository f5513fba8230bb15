#pragma once

#include <QString>
#include <QVariantMap>
#include <functional>

namespace mirvalo {

// The native side of the window-shell channel: the runner that owns the window, the tray icon and
// its menu. The client sends it calls by method name with a map of arguments; it sends the client
// calls by method name ("toggle", "hidden", "shown", "closeRequested", "quitRequested").
class NativeShell {
public:
    using Handler = std::function<void(const QString& method)>;

    virtual ~NativeShell() = default;
    // One call to the native side. It may fail by throwing; the client swallows that.
    virtual void invokeMethod(const QString& method, const QVariantMap& arguments) = 0;
    // Where the native side's calls go; replaces the previous handler.
    virtual void setMethodCallHandler(Handler handler) = 0;
};

} // namespace mirvalo
