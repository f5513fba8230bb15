// The bypass set's scripts against a hostile user of the same machine: where they live, which lines may
// ever reach `netsh -f`, and links planted where the engine writes or removes.
#include "support/test_main.h"
#include "test_windows_world.h"

#include "engine/bypass_script.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QtTest>

using namespace mirvalo;
using test::WindowsWorld;

namespace {

// Expected add scripts use this next hop together with interface 12, matching what the engine
// writes for the simulated host.
const QString kGw = SimulatedWindowsHost::kPhysicalGateway;

// Truncates an existing file and writes through a link if one stands at the path. QVERIFY returns
// only from this helper: a failed open marks the test as failed, but the caller carries on.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A file that cannot be opened reads the same as an empty one, so a check for expected content
// fails in both cases.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The `netsh -f` runs of one of the bypass files.
QStringList scriptRuns(const WindowsWorld& w, const QString& name) {
    // The match includes the full path of the file in the protected folder, so a run of a
    // same-named script from another folder would not be counted here.
    return w.netCommands().filter(QStringLiteral("netsh -f ") + w.bypassFile(name));
}

} // namespace

class TestWindowsBypass : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void lineForms_data() {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<bool>("add");
        // The number counts from 1 and names the first line that does not have the required form.
        QTest::addColumn<int>("foreign"); // 0: none
        const QByteArray add = "interface ipv4 add route prefix=5.3.0.0/16 interface=12 nexthop=192.0.2.1 "
                               "metric=1 store=active";
        const QByteArray del = "interface ipv4 delete route prefix=5.3.0.0/16 interface=12 store=active";
        // Lines are separated by a carriage return and line feed, with no break after the last
        // one.
        QTest::newRow("add lines") << add + "\r\n" + add << true << 0;
        QTest::newRow("delete lines") << del + "\r\n" + del << false << 0;
        QTest::newRow("delete line in an add script") << add + "\r\n" + del << true << 2;
        QTest::newRow("add line in a delete script") << del + "\r\n" + add << false << 2;
        QTest::newRow("helper library") << del + "\r\nadd helper C:\\Users\\u\\x.dll" << false << 2;
        QTest::newRow("Wi-Fi keys") << QByteArray("wlan export profile key=clear folder=C:\\Users\\Public")
                                    << false << 1;
        QTest::newRow("empty") << QByteArray() << false << 1;
        // The final break opens an empty second line, hence 2.
        QTest::newRow("trailing line break") << del + "\r\n" << false << 2;
        // A bare line feed does not separate lines. The whole text is taken as one line that does
        // not match, so the answer is 1 rather than 2.
        QTest::newRow("bare line feed") << del + "\n" + del << false << 1;
        // This row and those below test the fields themselves: octets end at 255, the prefix
        // length is required and ends at 32, the interface is a number above zero, and the next
        // hop is an address, not a name.
        QTest::newRow("octet above 255")
            << QByteArray("interface ipv4 delete route prefix=5.3.0.256/16 interface=12 store=active")
            << false << 1;
        QTest::newRow("prefix length 33")
            << QByteArray("interface ipv4 delete route prefix=5.3.0.0/33 interface=12 store=active") << false
            << 1;
        QTest::newRow("no prefix length")
            << QByteArray("interface ipv4 delete route prefix=5.3.0.0 interface=12 store=active") << false
            << 1;
        QTest::newRow("interface zero")
            << QByteArray("interface ipv4 delete route prefix=5.3.0.0/16 interface=0 store=active") << false
            << 1;
        QTest::newRow("interface by name")
            << QByteArray("interface ipv4 delete route prefix=5.3.0.0/16 interface=Ethernet store=active")
            << false << 1;
        QTest::newRow("next hop by name")
            << QByteArray(
                   "interface ipv4 add route prefix=5.3.0.0/16 interface=12 nexthop=gw.example metric=1 "
                   "store=active")
            << true << 1;
        // The whole line has to match. Accepting a correct beginning would let the appended
        // command through.
        QTest::newRow("something appended") << del + " & wlan show profiles" << false << 1;
        // The second digit of the interface is a full-width character. A Unicode-aware digit test
        // would take it for a 2, so only ASCII digits may count.
        QTest::newRow("non-ASCII") << QByteArray(
                                          "interface ipv4 delete route prefix=5.3.0.0/16 interface=1２ "
                                          "store=active")
                                   << false << 1;
    }
    void lineForms() {
        QFETCH(QByteArray, script);
        QFETCH(bool, add);
        QFETCH(int, foreign);
        const auto line =
            bypass::foreignLine(script, add ? bypass::ScriptKind::add : bypass::ScriptKind::del);
        // An accepted script gives an empty optional; mapping it to 0 cannot clash with a real
        // line number, since those start at 1.
        QCOMPARE(line.value_or(0), foreign);
    }

    // What the engine writes passes its own check, so a set of any size can run.
    void writtenScriptsPassTheCheck() {
        QStringList prefixes;
        for (int i = 0; i < 3000; ++i)
            prefixes << QStringLiteral("%1.%2.0.0/16").arg(1 + i / 256).arg(i % 256);
        QVERIFY(!bypass::foreignLine(bypass::addScript(prefixes, 12, kGw), bypass::ScriptKind::add));
        // The delete script takes no gateway, because delete lines name only the prefix and the
        // interface.
        QVERIFY(!bypass::foreignLine(bypass::delScript(prefixes, 7), bypass::ScriptKind::del));
    }

    void setLivesInTheProtectedFolder() {
        WindowsWorld w;
        w.useBypassRoutes();
        w.connect();
        // The set may become active after connect has returned, so the files are checked only once
        // this holds.
        QVERIFY(w.waitUntil([&] { return w.vpn().bypassActive(); }));
        for (const QString& name : {bypass::kAddFile, bypass::kDelFile, bypass::kCtxFile}) {
            QVERIFY2(w.hasBypass(name), qPrintable(name));
            // The temporary folder must hold no copy, since the set belongs only in the protected
            // folder.
            QVERIFY(!QFile::exists(QDir(w.tp.system.tmpDir).filePath(name)));
        }
        // One netsh run loads the whole set, not one run per route.
        QCOMPARE(scriptRuns(w, bypass::kAddFile).size(), 1);
    }

    void withoutAProtectedFolderNoSetIsLaid() {
        WindowsWorld w;
        // Cleared before connecting, so the engine finds no protected folder when it comes to lay
        // the set. The connection must still succeed; only the bypass is left out, and there is no
        // fallback to the temporary folder.
        w.tp.system.protDir.clear();
        w.useBypassRoutes();
        w.connect();
        QCOMPARE(w.vpn().status(), VpnStatus::connected);
        QVERIFY(w.waitForLog(QStringLiteral("bypass: защищённой папки нет — набор не раскладываю")));
        QVERIFY(w.netCommands().filter(QStringLiteral("netsh -f")).isEmpty());
        QVERIFY(!QFile::exists(QDir(w.tp.system.tmpDir).filePath(bypass::kAddFile)));
        // Disconnecting must not start a removal script either, as no set was laid.
        w.disconnect();
        QVERIFY(w.netCommands().filter(QStringLiteral("netsh -f")).isEmpty());
    }

    // A removal script planted for the next connect's sweep never reaches netsh and is removed.
    void plantedRemovalScriptIsNeverRun_data() {
        QTest::addColumn<QByteArray>("planted");
        QTest::addColumn<bool>("asLink");
        // The reason is the part of the log line in brackets; for a foreign line it ends with that
        // line's number.
        QTest::addColumn<QString>("reason");
        const QByteArray del = "interface ipv4 delete route prefix=5.3.0.0/16 interface=12 store=active";
        QTest::newRow("helper library") << del + "\r\nadd helper C:\\Users\\u\\AppData\\x.dll" << false
                                        << QStringLiteral("чужая строка 2");
        QTest::newRow("Wi-Fi keys") << QByteArray("wlan export profile key=clear folder=C:\\Users\\Public")
                                    << false << QStringLiteral("чужая строка 1");
        // The content is a perfectly valid delete script, so only the link itself can be the
        // ground for refusing it.
        QTest::newRow("link to a script elsewhere") << del << true << QStringLiteral("ссылка, а не файл");
    }
    void plantedRemovalScriptIsNeverRun() {
        QFETCH(QByteArray, planted);
        QFETCH(bool, asLink);
        QFETCH(QString, reason);
        WindowsWorld w;
        w.useBypassRoutes();
        const QString delPath = w.bypassFile(bypass::kDelFile);
        const QString elsewhere = w.tp.dir.filePath(QStringLiteral("elsewhere.txt"));
        // The link case keeps the content outside the protected folder, so the test can later
        // check that removing the link left its target alone.
        if (asLink) {
            writeFile(elsewhere, planted);
            QVERIFY(QFile::link(elsewhere, delPath));
        } else {
            writeFile(delPath, planted);
        }
        // A context that matches the network must not make the planted script count as a set of ours.
        writeFile(w.bypassFile(bypass::kCtxFile), "192.0.2.1|12|smart");

        w.connect();
        QCOMPARE(w.vpn().status(), VpnStatus::connected);
        QVERIFY(w.engineLog().contains(QStringLiteral("bypass: mirv_bypass_del.txt не запускаю (") + reason +
                                       QStringLiteral(") — удаляю")));
        QVERIFY(scriptRuns(w, bypass::kDelFile).isEmpty());
        // This log text would mean the planted files had been taken for a set left by an earlier
        // session.
        QVERIFY(w.engineLog().filter(QStringLiteral("набор от прошлой сессии")).isEmpty());
        // The engine's own set then takes its place.
        QVERIFY(w.waitUntil([&] { return w.vpn().bypassActive(); }));
        QVERIFY(!QFileInfo(delPath).isSymLink());
        QVERIFY(!bypass::foreignLine(readFile(delPath), bypass::ScriptKind::del));
        if (asLink)
            QCOMPARE(readFile(elsewhere), planted);
    }

    // An add script that changed between writing and running is not run, even in the right form.
    void swappedAddScriptIsRefused_data() {
        // The first script is a well-formed add line, so a form check alone would let it pass. The
        // second is malformed yet expects the same reason, which shows that the comparison with
        // the written bytes is what refuses it.
        QTest::addColumn<QByteArray>("swapped");
        QTest::addColumn<QString>("reason");
        QTest::newRow("another route") << QByteArray("interface ipv4 add route prefix=0.0.0.0/1 interface=12 "
                                                     "nexthop=192.0.2.66 metric=1 store=active")
                                       << QStringLiteral("изменён после записи");
        QTest::newRow("helper library")
            << QByteArray("add helper x.dll") << QStringLiteral("изменён после записи");
    }
    void swappedAddScriptIsRefused() {
        QFETCH(QByteArray, swapped);
        QFETCH(QString, reason);
        WindowsWorld w;
        const QStringList prefixes{QStringLiteral("5.3.0.0/16")};
        // A result that tests true reports a failure, so the negation means the files were
        // written.
        QVERIFY(!bypass::writeFiles(w.tp.system.protDir, prefixes, 12, kGw, QStringLiteral("smart")));
        const QString addPath = w.bypassFile(bypass::kAddFile);
        writeFile(addPath, swapped);

        // Gives direct access to the bypass part, so the script can be changed between writing and
        // running, which a full connect would not allow.
        test::EngineParts parts(w);
        // The last argument is the content the file should still have, rebuilt from the same
        // prefixes, interface and gateway that were given to writeFiles.
        const auto result = QCoro::waitFor(
            parts.bypass.runScript(addPath, bypass::ScriptKind::add, bypass::addScript(prefixes, 12, kGw)));
        QVERIFY(!result);
        // The host saw no command at all, so the refusal comes before anything is started.
        QVERIFY(w.host.calls.isEmpty());
        QVERIFY(!QFile::exists(addPath));
        QVERIFY(w.engineLog().contains(QStringLiteral("bypass: mirv_bypass_add.txt не запускаю (") + reason +
                                       QStringLiteral(") — удаляю")));
        QVERIFY(!w.host.hasRoute(QStringLiteral("0.0.0.0/1")));
    }

    // A link planted where the engine writes is replaced, never written through.
    void writingNeverFollowsALink() {
        WindowsWorld w;
        w.useBypassRoutes();
        const QString target = w.tp.dir.filePath(QStringLiteral("system-file.txt"));
        writeFile(target, "precious");
        // Both links lead to the same file, so writing through either of them would destroy its
        // content.
        for (const QString& name : {bypass::kAddFile, bypass::kCtxFile})
            QVERIFY(QFile::link(target, w.bypassFile(name)));
        w.connect();
        QVERIFY(w.waitUntil([&] { return w.vpn().bypassActive(); }));
        QCOMPARE(readFile(target), QByteArray("precious"));
        QVERIFY(!QFileInfo(w.bypassFile(bypass::kAddFile)).isSymLink());
        // The context holds the gateway, the interface index and the mode text given to
        // writeFiles, joined by bars.
        QCOMPARE(readFile(w.bypassFile(bypass::kCtxFile)), QByteArray("192.0.2.1|12|smart"));

        // Removing does not follow a link either.
        w.disconnect();
        // Removal may finish after disconnect has returned. The delete file has to be gone first,
        // because QFile::link does not replace an existing file and the next step would fail.
        QVERIFY(w.waitUntil([&] { return !w.hasBypass(bypass::kDelFile); }));
        QVERIFY(QFile::link(target, w.bypassFile(bypass::kDelFile)));
        // Calls the removal directly, with the link in place of the delete script. The link must
        // disappear while the file behind it keeps its content.
        test::EngineParts parts(w);
        QCoro::waitFor(parts.bypass.remove());
        QCOMPARE(readFile(target), QByteArray("precious"));
        QVERIFY(!QFileInfo(w.bypassFile(bypass::kDelFile)).isSymLink());
    }

    // Lines of the prefix list and the gateway are checked before they enter a script.
    void onlyPrefixesEnterTheScript() {
        WindowsWorld w;
        // The second entry contains a line break and so becomes two lines in the list. With the
        // wlan entry that makes three rejected lines, the 3 in the log message below, while the
        // first and last entries survive.
        w.useBypassRoutes({QStringLiteral("5.3.0.0/16"),
                           QStringLiteral("1.2.3.0/24 interface=1 nexthop=6.6.6.6 metric=1 store=active\r\n"
                                          "add helper C:\\x.dll"),
                           QStringLiteral("wlan export profile key=clear"), QStringLiteral("31.13.0.0/18")});
        w.routing->addSite(QStringLiteral("odd.example"), false);
        w.resolver.answers.insert(QStringLiteral("odd.example"), {"10.1.1.1", "10.1.1.1 interface=1"});
        w.connect();
        QVERIFY(w.waitUntil([&] { return w.vpn().bypassActive(); }));
        QVERIFY(w.engineLog().contains(
            QStringLiteral("bypass: ru_cidrs.txt — пропущено строк не в виде префикса IPv4: 3")));
        // Compared as a whole, so extra lines, missing lines or a different order all fail: the
        // resolved site comes first, then the surviving list entries.
        const QString expected =
            QString::fromUtf8(bypass::addScript({"10.1.1.1/32", "5.3.0.0/16", "31.13.0.0/18"}, 12, kGw));
        QCOMPARE(w.readBypass(bypass::kAddFile), expected);
    }
};

MIRVALO_TEST_GUILESS_MAIN(TestWindowsBypass)
#include "test_windows_bypass.moc"
