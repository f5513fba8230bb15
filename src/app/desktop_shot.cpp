/*
 * Polls the tray icon every 200 ms, opens the tray menu at the icon once it is docked, and ends
 * the process with the result of a screen grab. The timer's callback holds the window by
 * reference, so the window must live as long as the event loop runs.
 */
#include "app/desktop_shot.h"

#include "ui/app_window.h"
#include "winshell/qt_tray_icon.h"
#include "winshell/tray_runner.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

namespace mirvalo {

namespace {

void finish(const QString& file) {
    QScreen* screen = QGuiApplication::primaryScreen();
    const bool saved = screen != nullptr && screen->grabWindow(0).save(file);
    if (saved) {
        qInfo("demo: desktop saved to %s", qPrintable(file));
    } else {
        qCritical("demo: could not save the desktop to %s", qPrintable(file));
    }
    QCoreApplication::exit(saved ? 0 : 1);
}

} // namespace

void takeDesktopShot(AppWindow& window, const QString& file) {
    auto* poll = new QTimer(QCoreApplication::instance());
    auto* waited = new QElapsedTimer;
    waited->start();
    QObject::connect(poll, &QTimer::timeout, poll, [&window, file, poll, waited] {
        auto* icon = dynamic_cast<QtTrayIcon*>(window.trayIcon());
        TrayRunner* runner = window.runner();
        // The tray host docks the icon a moment after it appears; give the window time to draw.
        const bool docked = icon != nullptr && icon->visible() && !icon->geometry().isEmpty();
        // An icon docked after 1 s still waits for the 3 s mark below; with no docked icon the
        // wait ends at 15 s.
        if (!docked && waited->elapsed() < 15000) {
            return;
        }
        if (waited->elapsed() < 3000) {
            return;
        }
        poll->stop();
        // Deletion is deferred because this code runs inside the timer's own signal. The elapsed
        // timer is no QObject and has no parent, so it is freed by hand.
        poll->deleteLater();
        delete waited;
        if (!docked || runner == nullptr) {
            qWarning("demo: no tray host took the icon; saving the desktop without it");
            finish(file);
            return;
        }
        const QRect at = icon->geometry();
        QMenu& menu = runner->menu();
        menu.popup(at.bottomLeft());
        // popup() returns at once, so the grab waits 800 ms for the menu to be painted.
        QTimer::singleShot(800, QCoreApplication::instance(), [file] { finish(file); });
    });
    poll->start(200);
}

} // namespace mirvalo
