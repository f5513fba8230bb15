#include "app/open_link.h"

#include <QDebug>
#include <QDesktopServices>
#include <QRegularExpression>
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

bool openMail(const QString& address, LinkOpener& opener) {
    static const QRegularExpression mailbox(QStringLiteral("^[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+$"));
    if (!mailbox.match(address).hasMatch()) {
        qWarning() << "openMail: not a mail address";
        return false;
    }
    const QUrl url(QStringLiteral("mailto:") + address + QStringLiteral("?subject=Mirvalo%20App"),
                   QUrl::StrictMode);
    try {
        return opener.launch(url);
    } catch (...) {
        qWarning() << "openMail: the launch failed";
    }
    return false;
}

} // namespace mirvalo
