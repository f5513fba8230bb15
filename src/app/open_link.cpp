#include "app/open_link.h"

#include <QDebug>
#include <QDesktopServices>
#include <exception>

namespace mirvalo {

bool DesktopLinkOpener::launch(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}

bool openExternal(const QString& link, LinkOpener& opener) {
    const QUrl url(link.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    const bool web =
        (scheme == QLatin1String("https") || scheme == QLatin1String("http")) && !url.host().isEmpty();
    if (!url.isValid() || !(web || scheme == QLatin1String("tg"))) {
        qWarning() << "openExternal: not a web or Telegram link";
        return false;
    }
    try {
        return opener.launch(url);
    } catch (const std::exception& e) {
        qWarning() << "openExternal:" << e.what();
    } catch (...) {
        qWarning() << "openExternal: the launch failed";
    }
    return false;
}

} // namespace mirvalo
