/*
 * Answers questions about the running process and its host, mostly by asking Qt on each call. Two
 * answers are kept: the dark theme flag, refreshed by an event filter on the application object,
 * and the protected folder, looked up on first use.
 */
#include "platform/system_info.h"

#include "platform/protected_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QGuiApplication>
#include <QLocale>
#include <QPalette>

namespace mirvalo {

namespace {

// Qt 6.4 has no colour-scheme query; a dark window colour is the platform's dark mode.
bool paletteIsDark() {
    // The palette needs a GUI application; with a console application or none at all, the answer
    // is light.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
        return false;
    }
    // Lightness runs from 0 to 255: a window colour of #202020 gives 32 and is dark, #F0F0F0 gives
    // 240 and is not.
    return QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
}

} // namespace

HostSystemInfo::HostSystemInfo(QObject* parent)
    : SystemInfo(parent)
    , _dark(paletteIsDark()) {
    // The application must exist before this object, or no filter is installed and theme changes
    // go unnoticed.
    if (QCoreApplication::instance() != nullptr) {
        QCoreApplication::instance()->installEventFilter(this);
    }
}

bool HostSystemInfo::eventFilter(QObject* watched, QEvent* event) {
    // A filter on the application object also sees events meant for other objects, hence the check
    // on `watched`.
    if (watched == QCoreApplication::instance() && event->type() == QEvent::ApplicationPaletteChange) {
        const bool dark = paletteIsDark();
        // A palette can change without crossing between light and dark. The field is set before
        // the signal so that a slot calling darkTheme() gets the new value.
        if (dark != _dark) {
            _dark = dark;
            Q_EMIT darkThemeChanged(dark);
        }
    }
    return SystemInfo::eventFilter(watched, event);
}

QString HostSystemInfo::executableDir() const {
    return QCoreApplication::applicationDirPath();
}
QString HostSystemInfo::executablePath() const {
    // Uses the platform's separators, whereas executableDir() and tempDir() keep Qt's forward
    // slashes.
    return QDir::toNativeSeparators(QCoreApplication::applicationFilePath());
}
QString HostSystemInfo::tempDir() const {
    return QDir::tempPath();
}
QString HostSystemInfo::protectedDir() const {
    // A failure is kept as an empty string, so the folder is tried, and the warning logged, only
    // once per object.
    if (!_protectedDir) {
        QString why;
        _protectedDir = protectedFolder(&why).value_or(QString());
        if (_protectedDir->isEmpty())
            qWarning("protected folder unavailable: %s", qPrintable(why));
    }
    return *_protectedDir;
}
qint64 HostSystemInfo::processId() const {
    return QCoreApplication::applicationPid();
}
QString HostSystemInfo::environment(const QString& name) const {
    return qEnvironmentVariable(name.toUtf8());
}
QStringList HostSystemInfo::uiLanguages() const {
    return QLocale::system().uiLanguages();
}
QString HostSystemInfo::appVersion() const {
    return QCoreApplication::applicationVersion();
}
QString HostSystemInfo::buildNumber() const {
    return QStringLiteral(MIRVALO_BUILD_NUMBER);
}
bool HostSystemInfo::darkTheme() const {
    return _dark;
}

} // namespace mirvalo
