#include "mcore/mcore_adapter_state.h"
#include "mcore/mcore_ffi.h"
#include "support/test_main.h"

#include <QLibrary>
#include <QTemporaryDir>
#include <QtTest>

using namespace mirvalo;

namespace {

const QString kValidConfig = QStringLiteral(
    R"({"inbounds":[{"tag":"socks-in","listen":"127.0.0.1","port":10808,"protocol":"socks"}],)"
    R"("outbounds":[{"tag":"proxy","protocol":"vless"},{"tag":"direct","protocol":"freedom"}],)"
    R"("routing":{"rules":[{"type":"field","network":"tcp,udp","outboundTag":"proxy"}]}})");

// A global, because the free function is handed over as a plain function pointer and can carry no
// context.
int gFreed = 0;
// delete[] pairs with the new[] in newString(); the two must change together.
void countingFree(char* text) {
    ++gFreed;
    delete[] text;
}

// The extra byte copies the terminating NUL that QByteArray keeps after its data, also when it is
// empty: "bad config" is 10 bytes and 11 are copied. The caller owns the result.
char* newString(const QByteArray& bytes) {
    auto* copy = new char[static_cast<std::size_t>(bytes.size()) + 1];
    std::memcpy(copy, bytes.constData(), static_cast<std::size_t>(bytes.size()) + 1);
    return copy;
}

using CountFn = qint32 (*)();
using ResetFn = void (*)();

} // namespace

class TestMcoreFfi : public QObject {
    Q_OBJECT

    // The stand-in's own exports, reached the way the simulated host reaches them.
    CountFn _outstanding = nullptr;
    ResetFn _reset = nullptr;
    // A real folder shared by the tests and removed together with the test object.
    QTemporaryDir _assets;

private Q_SLOTS:
    void initTestCase() {
        // The QLibrary object may go at the end of this function: its destructor does not unload
        // the library, so the resolved pointers stay valid.
        QLibrary library(QStringLiteral("mcore"));
        QVERIFY2(library.load(), qPrintable(library.errorString()));
        _outstanding = reinterpret_cast<CountFn>(library.resolve("MStandinOutstanding"));
        _reset = reinterpret_cast<ResetFn>(library.resolve("MStandinReset"));
        // init() and cleanup() call through these pointers without a check of their own, so a
        // missing export has to stop the run here.
        QVERIFY(_outstanding && _reset);
    }

    // Runs before each test and each data row, so a core left running by a failed test does not
    // reach the next one.
    void init() { _reset(); }

    // Every string the core handed out went back through MFree.
    void cleanup() { QCOMPARE(_outstanding(), 0); }

    void bindsTheStandinByBareName() {
        McoreFfi ffi;
        const McoreResult version = ffi.version();
        QVERIFY2(version.ok(), qPrintable(version.text));
        QCOMPARE(version.text, QStringLiteral("mirvalo-standin 1.0"));
        QVERIFY(!ffi.bindError());
        QCOMPARE(ffi.running().value, 0);
    }

    void runsTheCoreAndItsAdapter() {
        McoreFfi ffi;
        // The asset folder comes first, since start() is refused without it; keepsTheOrderRules()
        // shows the refusal.
        QVERIFY(ffi.setAsset(_assets.path()).ok());
        const McoreResult started = ffi.start(kValidConfig);
        QVERIFY2(started.ok(), qPrintable(started.text));
        QCOMPARE(ffi.running().value, 1);
        const McoreResult tun = ffi.startTun(kTunUrl, kTunProxy, kTunMtu);
        QVERIFY2(tun.ok(), qPrintable(tun.text));

        // Read from the library's own record and not through ffi, so a wrong argument cannot hide
        // behind an ok result.
        auto state = readStandinState();
        QVERIFY(state);
        QVERIFY(state->running);
        QCOMPARE(state->assetDir, std::optional<QString>(_assets.path()));
        QVERIFY(state->tunUp);
        QCOMPARE(state->tunName, QStringLiteral("Mirvalo"));
        QCOMPARE(state->proxy, kTunProxy);
        QCOMPARE(state->mtu, 8500);
        // Kept to compare against the second adapter, so the test depends on the step of one and
        // not on the starting number.
        const qint64 generation = state->generation;

        QVERIFY(ffi.stopTun().ok());
        QVERIFY(ffi.stop().ok());
        state = readStandinState();
        QVERIFY(state && !state->running && !state->tunUp);

        // A second adapter is a new one.
        QVERIFY(ffi.start(kValidConfig).ok());
        QVERIFY(ffi.startTun(kTunUrl, kTunProxy, kTunMtu).ok());
        state = readStandinState();
        QVERIFY(state && state->generation == generation + 1);
        ffi.stopTun();
        ffi.stop();
    }

    void returnsTheCoresErrorText_data() {
        QTest::addColumn<QString>("config");
        QTest::addColumn<QString>("fragment");
        QTest::newRow("not json") << QStringLiteral("{\"outbounds\": [") << QStringLiteral("not valid JSON");
        QTest::newRow("not an object") << QStringLiteral("[1, 2]") << QStringLiteral("not a JSON object");
        // The port is right and the protocol is not, so the protocol alone must be enough for the
        // refusal.
        QTest::newRow("no socks inbound")
            << QStringLiteral(
                   R"({"outbounds":[{"tag":"proxy"}],"inbounds":[{"protocol":"http","port":10808}]})")
            << QStringLiteral("no SOCKS inbound");
        QTest::newRow("empty") << QString() << QStringLiteral("not valid JSON");
    }
    void returnsTheCoresErrorText() {
        QFETCH(QString, config);
        QFETCH(QString, fragment);
        McoreFfi ffi;
        // Without this, start() would fail over the asset directory and the expected fragment
        // would not appear.
        ffi.setAsset(_assets.path());
        const McoreResult result = ffi.start(config);
        QCOMPARE(result.kind, McoreResult::Kind::failed);
        QVERIFY2(result.text.contains(fragment), qPrintable(result.text));
        QCOMPARE(ffi.running().value, 0);
    }

    void keepsTheOrderRules() {
        McoreFfi ffi;
        // Before MSetAsset the core refuses to start; before MStart there is no adapter.
        QVERIFY(ffi.start(kValidConfig).text.contains(QStringLiteral("asset directory")));
        QVERIFY(ffi.startTun(kTunUrl, kTunProxy, kTunMtu).text.contains(QStringLiteral("not running")));
        ffi.setAsset(_assets.path());
        QVERIFY(ffi.start(kValidConfig).ok());
        // The core runs and has no adapter yet, so only the proxy address can be at fault. The
        // refusal must leave nothing behind, as the next line starts the adapter normally.
        QVERIFY(ffi.startTun(kTunUrl, QStringLiteral("socks5://127.0.0.1:1080"), kTunMtu)
                    .text.contains(QStringLiteral("proxy must be")));
        QVERIFY(ffi.startTun(kTunUrl, kTunProxy, kTunMtu).ok());
        QVERIFY(ffi.startTun(kTunUrl, kTunProxy, kTunMtu).text.contains(QStringLiteral("already exists")));
        // Stopping twice is harmless.
        QVERIFY(ffi.stopTun().ok());
        QVERIFY(ffi.stopTun().ok());
        QVERIFY(ffi.stop().ok());
        QVERIFY(ffi.stop().ok());
    }

    // The core never sees a text cut short at an embedded NUL: the call does not happen.
    void refusesAnArgumentWithNul() {
        McoreFfi ffi;
        ffi.setAsset(_assets.path());
        // The part before the NUL is a complete, valid configuration. Had it been passed on and
        // cut there, the core would have started, which is what the check of running() would show.
        const QString cut = kValidConfig + QChar(u'\0') + QStringLiteral("tail");
        const McoreResult result = ffi.start(cut);
        QCOMPARE(result.kind, McoreResult::Kind::failed);
        QVERIFY(result.text.contains(QStringLiteral("NUL")));
        QCOMPARE(ffi.running().value, 0);
    }

    void passesALargeConfigurationWhole() {
        // The closing brace is removed, a member with 20,971,520 letters is added, and the object
        // is closed again. A text cut anywhere inside the padding is no longer valid JSON, so a
        // successful start shows that the end arrived too.
        QString config = kValidConfig;
        config.chop(1);
        config += QStringLiteral(",\"padding\":\"") + QString(20 * 1024 * 1024, u'x') + QStringLiteral("\"}");
        McoreFfi ffi;
        ffi.setAsset(_assets.path());
        QVERIFY(ffi.start(config).ok());
        ffi.stop();
    }

    void missingLibraryFailsEveryUseClearly() {
        McoreFfi ffi(QStringLiteral("mcore_not_installed"));
        // The first use reports the failed binding, and that same text is then kept: bindError()
        // and later calls return it unchanged.
        const McoreResult first = ffi.start(kValidConfig);
        QCOMPARE(first.kind, McoreResult::Kind::unavailable);
        QVERIFY2(first.text.contains(QStringLiteral("mcore_not_installed")), qPrintable(first.text));
        QCOMPARE(ffi.bindError(), std::optional<QString>(first.text));
        QCOMPARE(ffi.startTun(kTunUrl, kTunProxy, kTunMtu).kind, McoreResult::Kind::unavailable);
        QCOMPARE(ffi.stop().kind, McoreResult::Kind::unavailable);
        QCOMPARE(ffi.stopTun().text, first.text);
    }

    void libraryLackingAnExportIsNotUsedAtAll() {
        McoreFfi ffi(QStringLiteral("mcore_lacking"));
        // setAsset() is not the export reported as missing, yet it fails too: binding is all or
        // nothing, so a core that could be started but not stopped is never used.
        const McoreResult result = ffi.setAsset(_assets.path());
        QCOMPARE(result.kind, McoreResult::Kind::unavailable);
        QVERIFY2(result.text.contains(QStringLiteral("MStopTun")), qPrintable(result.text));
        QCOMPARE(ffi.start(kValidConfig).kind, McoreResult::Kind::unavailable);
        QCOMPARE(ffi.version().kind, McoreResult::Kind::unavailable);
    }

    void takeStringFreesEveryPointer_data() {
        QTest::addColumn<bool>("null");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("frees");
        // A null pointer means success: no text comes back and nothing is freed. The non-null rows
        // expect exactly one free, even for an empty text.
        QTest::newRow("null is success") << true << QByteArray() << QString() << 0;
        QTest::newRow("ascii") << false << QByteArray("bad config") << QStringLiteral("bad config") << 1;
        QTest::newRow("utf-8") << false << QByteArray("ошибка") << QStringLiteral("ошибка") << 1;
        QTest::newRow("empty text") << false << QByteArray("") << QStringLiteral("") << 1;
        // The two bytes that are not UTF-8 become one replacement character each. Bad text must
        // neither fail the conversion nor skip the free.
        QTest::newRow("undecodable") << false << QByteArray("bad \xff\xfe end")
                                     << QStringLiteral("bad \uFFFD\uFFFD end") << 1;
    }
    void takeStringFreesEveryPointer() {
        QFETCH(bool, null);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QFETCH(int, frees);
        gFreed = 0;
        const auto taken = takeNativeString(null ? nullptr : newString(bytes), &countingFree);
        // An empty string still yields a value, so "failed with no text" stays distinct from the
        // null that means success.
        QCOMPARE(taken.has_value(), !null);
        if (taken)
            QCOMPARE(*taken, text);
        QCOMPARE(gFreed, frees);
    }
};

MIRVALO_TEST_GUILESS_MAIN(TestMcoreFfi)
#include "test_mcore_ffi.moc"
