/*
 * Checks links and mail addresses and passes the accepted ones to a LinkOpener, which does the
 * actual launch. Both open functions turn a refused text, a refused launch and an exception into
 * false, so callers need only the result. The desktop opener goes through the Windows shell or
 * QDesktopServices, depending on the platform.
 */
#include "app/open_link.h"

#include <QDebug>
#include <QDesktopServices>
#include <QHostAddress>
#include <QRegularExpression>
#include <exception>

#ifdef Q_OS_WIN
#include "platform/win/win_shell_open.h"
#endif

namespace mirvalo {

bool DesktopLinkOpener::launch(const QUrl& url) {
#ifdef Q_OS_WIN
    // Through the desktop's shell as the signed-in user: a browser started by this elevated process
    // would run elevated too.
    std::wstring error;
    if (!win::openAsDesktopUser(url.toString(QUrl::FullyEncoded).toStdWString(), error)) {
        qWarning("openExternal: %s", qPrintable(QString::fromStdWString(error)));
        return false;
    }
    return true;
#else
    return QDesktopServices::openUrl(url);
#endif
}

namespace {

// Plain HTTP only to this machine (the demo world's own pages); everything else goes encrypted.
bool isLoopback(const QUrl& url) {
    const QString host = url.host();
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

} // namespace

bool openExternal(const QString& link, LinkOpener& opener) {
    const QUrl url(link.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    const bool web = !url.host().isEmpty() && (scheme == QLatin1String("https") ||
                                               (scheme == QLatin1String("http") && isLoopback(url)));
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
    // Built once, on the first call. Neither character set holds '?' or '&', so the address cannot
    // open a query ahead of the subject added below.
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
