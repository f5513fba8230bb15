// Updates and the trial banner in the client's window in the demo world: the banner offers the
// release, "Later" puts it off and a newer one is offered again; "Update" downloads the signed
// installer with its progress, takes the tunnel down, has the simulated host start it silently and
// ends the client with 0. An installer signed by another publisher runs nowhere and leaves nothing.
#include "i18n/mstrings.h"
#include "support/test_main.h"
#include "theme/text_styles.h"
#include "update/update_check.h"
#include "window/demo_client.h"

#include <QDir>
#include <QGuiApplication>
#include <QQmlEngineExtensionPlugin>
#include <QQuickStyle>
#include <QSignalSpy>
#include <QtTest>

Q_IMPORT_QML_PLUGIN(MirvaloPlugin)

using namespace mirvalo;
using namespace mirvalo::test;

namespace {

const QString kShell = QStringLiteral("mainShellPage");

// The host's starts of an installer.
QList<SimulatedWindowsHost::Call> installerStarts(const DemoClient& c) {
    QList<SimulatedWindowsHost::Call> starts;
    for (const auto& call : c.world.host.calls) {
        if (call.program.contains(QStringLiteral("Mirvalo-Setup-"))) {
            starts << call;
        }
    }
    return starts;
}

} // namespace

class TestWindowUpdate : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        QGuiApplication::setApplicationVersion(QStringLiteral(MIRVALO_VERSION));
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        registerMirvaloFonts();
        QGuiApplication::setFont(mUiFont(14));
    }

    void offeredPutOffThenInstalled() {
        DemoClient c;
        // The periodic check comes often here; the snooze must hold through it.
        c.timing.updatePeriod = 400ms;
        QList<int> exits;
        c.exit = [&exits](int code) { exits << code; };
        c.world.service.releases.setMode(DemoReleases::Mode::optional);
        QVERIFY(c.startSignedIn());
        QTRY_COMPARE_WITH_TIMEOUT(c.page(), kShell, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(c.shown(QStringLiteral("updateBanner")), kWait);
        QCOMPARE(
            c.text(QStringLiteral("updateBannerTitle")),
            mt(QStringLiteral("update.banner"), {{QStringLiteral("version"), QStringLiteral("1.10.0")}}));

        QVERIFY(c.press(QStringLiteral("updateLater")));
        QTRY_VERIFY(!c.shown(QStringLiteral("updateBanner")));
        QVERIFY(c.app->context().platform().settings.string(UpdateCheck::kSnoozeKey)->startsWith("1.10.0|"));
        QTest::qWait(1200); // several periodic checks: still put off
        QVERIFY(!c.shown(QStringLiteral("updateBanner")));

        c.world.service.releases.setVersion(QStringLiteral("1.11.0"));
        QTRY_VERIFY_WITH_TIMEOUT(c.shown(QStringLiteral("updateBanner")), kWait);
        QCOMPARE(
            c.text(QStringLiteral("updateBannerTitle")),
            mt(QStringLiteral("update.banner"), {{QStringLiteral("version"), QStringLiteral("1.11.0")}}));

        // Connected when the update starts: the tunnel goes down before the installer runs.
        QTRY_VERIFY_WITH_TIMEOUT(c.shown(QStringLiteral("homeRing")), kWait);
        QVERIFY(c.tap(QStringLiteral("homeRing")));
        QTRY_VERIFY_WITH_TIMEOUT(c.world.host.trafficIntoTunnel(), kWait);

        QVERIFY(c.press(QStringLiteral("updateNow")));
        QTRY_VERIFY_WITH_TIMEOUT(c.shown(QStringLiteral("updateProgress")), kWait);
        QVERIFY(!c.shown(QStringLiteral("updateNow")));
        QTRY_VERIFY_WITH_TIMEOUT(c.text(QStringLiteral("updateBannerTitle")).contains(QStringLiteral("%")),
                                 kWait);
        QTRY_COMPARE_WITH_TIMEOUT(exits, QList<int>{0}, kWait);
        // The installing look before the exit, and no release page on this successful path.
        QCOMPARE(c.text(QStringLiteral("updateBannerTitle")), mt(QStringLiteral("update.installing")));
        QTest::qWait(300);
        QVERIFY(c.links.opened.isEmpty());
        const auto starts = installerStarts(c);
        QCOMPARE(starts.size(), 1);
        QVERIFY(starts.first().program.endsWith(QStringLiteral("Mirvalo-Setup-1.11.0.exe")));
        QCOMPARE(starts.first().arguments.join(' '),
                 QStringLiteral("/SILENT /SP- /SUPPRESSMSGBOXES /NORESTART"));
        c.world.host.syncCore();
        QVERIFY(!c.world.host.trafficIntoTunnel());
    }

    void brokenInstallerRunsNowhere() {
        DemoClient c;
        QList<int> exits;
        c.exit = [&exits](int code) { exits << code; };
        c.world.service.releases.setMode(DemoReleases::Mode::broken);
        QVERIFY(c.startSignedIn());
        QTRY_VERIFY_WITH_TIMEOUT(c.shown(QStringLiteral("updateBanner")), kWait);
        QSignalSpy notices(c.app->context().root().shell(), &MainShell::messageRequested);
        QVERIFY(c.press(QStringLiteral("updateNow")));
        QTRY_VERIFY_WITH_TIMEOUT(!c.links.opened.isEmpty(), kWait);
        QCOMPARE(notices.size(), 1);
        // The notice names the refused signature; the version is not offered again.
        QCOMPARE(notices.first().first().toString(),
                 mt(QStringLiteral("update.refusedSigner"),
                    {{QStringLiteral("version"), QStringLiteral("1.10.0")},
                     {QStringLiteral("signer"), QStringLiteral("Someone Else Ltd")}}));
        QCOMPARE(c.links.opened, QStringList{c.world.service.origin() + QStringLiteral("/releases/v1.10.0")});
        QTRY_VERIFY_WITH_TIMEOUT(!c.shown(QStringLiteral("updateBanner")), kWait);
        QCOMPARE(c.app->context().platform().settings.string(UpdateCheck::kRefusedKey),
                 QStringLiteral("1.10.0"));
        QVERIFY(installerStarts(c).isEmpty());
        QVERIFY(exits.isEmpty());
        const QString machine = c.app->context().platform().system.protectedDir();
        QVERIFY(QDir(machine).entryList({QStringLiteral("Mirvalo-Setup-*")}, QDir::Files).isEmpty());
    }

    void trialBanner() {
        DemoClient c;
        QVERIFY(c.startSignedIn(QStringLiteral("trial2@mirvalo.test")));
        QTRY_VERIFY_WITH_TIMEOUT(c.shown(QStringLiteral("trialBanner")), kWait);
        QCOMPARE(c.text(QStringLiteral("trialBannerTitle")),
                 mt(QStringLiteral("trial.bannerLeft"), {{QStringLiteral("d"), QStringLiteral("2")}}));
        // "Renew" is the shell's renewal: a trial without Telegram is asked to link it first.
        QSignalSpy renewal(c.app->context().root().shell(), &MainShell::linkTelegramFirstRequested);
        QVERIFY(c.press(QStringLiteral("trialRenew")));
        QCOMPARE(renewal.size(), 1);
        QTest::keyClick(c.window(), Qt::Key_Escape);
        QVERIFY(c.press(QStringLiteral("trialClose")));
        QTRY_VERIFY(!c.shown(QStringLiteral("trialBanner")));
    }
};

MIRVALO_TEST_MAIN(TestWindowUpdate)
#include "test_window_update.moc"
