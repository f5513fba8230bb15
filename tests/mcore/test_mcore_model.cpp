#include "config_check.h"
#include "mcore/mcore_channel.h"
#include "support/fake_mcore.h"
#include "support/test_main.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace mirvalo;

namespace {

// One inbound object without list brackets. Callers add the brackets, except the row that passes
// it bare to show that a map is refused.
const QString kSocks = QStringLiteral(R"({"listen":"127.0.0.1","port":10808,"protocol":"socks"})");
// The three tags that the routing rules in the rows below may name.
const QString kOutbounds = QStringLiteral(R"([{"tag":"proxy"},{"tag":"direct"},{"tag":"block"}])");

// extra is pasted straight after the inbounds, inside the object, so it must be empty or begin
// with a comma. The three-argument arg() replaces in one pass, so a percent sign inside a value is
// not taken for a marker.
QString config(const QString& outbounds, const QString& inbounds, const QString& extra = {}) {
    return QStringLiteral(R"({"outbounds":%1,"inbounds":%2%3})").arg(outbounds, inbounds, extra);
}

// Built from the constants above during static initialisation, which follows their order in the
// file, so it has to stay below them.
const QString kValid = config(kOutbounds, QLatin1Char('[') + kSocks + QLatin1Char(']'));

// Puts one byte into a new file. The folder must already exist, because QFile does not create it.
void touch(const QString& path) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("x");
}

} // namespace

class TestMcoreModel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void checksTheConfiguration_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("problem"); // empty: accepted

        const QString socks = QLatin1Char('[') + kSocks + QLatin1Char(']');
        QTest::newRow("valid") << kValid << QString();
        // The first inbound does not fit and the second does, so the search has to go through the
        // list and not stop at its head.
        QTest::newRow("socks after another inbound")
            << config(kOutbounds,
                      QStringLiteral(R"([{"protocol":"http","port":8080},)") + kSocks + QLatin1Char(']'))
            << QString();
        // A rule without an outboundTag has no tag to look up and must not be reported as naming
        // an unknown one.
        QTest::newRow("rule by balancer, not outbound")
            << config(kOutbounds, socks, QStringLiteral(R"(,"routing":{"rules":[{"balancerTag":"b"}]})"))
            << QString();
        QTest::newRow("rules name known tags")
            << config(kOutbounds, socks,
                      QStringLiteral(R"(,"routing":{"rules":[{"type":"field","outboundTag":"direct"},)"
                                     R"({"type":"field","outboundTag":"block"}]})"))
            << QString();
        QTest::newRow("not json") << QStringLiteral("{outbounds:") << QStringLiteral("not valid JSON");
        QTest::newRow("list") << QStringLiteral("[]") << QStringLiteral("not a JSON object");
        // Valid JSON whose top level is a string: parsing succeeds, and the refusal comes from the
        // check for an object.
        QTest::newRow("text") << QStringLiteral("\"config\"") << QStringLiteral("not a JSON object");
        QTest::newRow("no outbounds")
            << QStringLiteral(R"({"inbounds":[%1]})").arg(kSocks) << QStringLiteral("no outbounds");
        QTest::newRow("outbounds empty")
            << config(QStringLiteral("[]"), socks) << QStringLiteral("no outbounds");
        QTest::newRow("outbounds a map")
            << config(QStringLiteral(R"({"tag":"proxy"})"), socks) << QStringLiteral("no outbounds");
        // The bad element stands second, so a check of the first outbound alone would miss it.
        QTest::newRow("outbound not a map")
            << config(QStringLiteral(R"([{"tag":"proxy"}, 7])"), socks) << QStringLiteral("not an object");
        QTest::newRow("no inbounds") << QStringLiteral(R"({"outbounds":%1})").arg(kOutbounds)
                                     << QStringLiteral("no SOCKS inbound");
        QTest::newRow("inbounds a map") << config(kOutbounds, kSocks) << QStringLiteral("no SOCKS inbound");
        QTest::newRow("other port")
            << config(kOutbounds,
                      QStringLiteral(R"([{"listen":"127.0.0.1","port":1080,"protocol":"socks"}])"))
            << QStringLiteral("no SOCKS inbound");
        // The port must be a JSON number; the same digits as text are not converted.
        QTest::newRow("port as text")
            << config(kOutbounds,
                      QStringLiteral(R"([{"listen":"127.0.0.1","port":"10808","protocol":"socks"}])"))
            << QStringLiteral("no SOCKS inbound");
        QTest::newRow("listens everywhere")
            << config(kOutbounds, QStringLiteral(R"([{"listen":"0.0.0.0","port":10808,"protocol":"socks"}])"))
            << QStringLiteral("no SOCKS inbound");
        // A missing address is not filled in with a default; it counts as no match.
        QTest::newRow("no listen address")
            << config(kOutbounds, QStringLiteral(R"([{"port":10808,"protocol":"socks"}])"))
            << QStringLiteral("no SOCKS inbound");
        QTest::newRow("routing a list") << config(kOutbounds, socks, QStringLiteral(R"(,"routing":[])"))
                                        << QStringLiteral("routing is not an object");
        QTest::newRow("rules a map") << config(kOutbounds, socks,
                                               QStringLiteral(R"(,"routing":{"rules":{}})"))
                                     << QStringLiteral("not a list");
        // The complaint gives the rule's index, counted from zero, and the tag in quotes. "proxy2"
        // begins with a known tag, so tags have to be compared whole.
        QTest::newRow("unknown outbound tag")
            << config(kOutbounds, socks, QStringLiteral(R"(,"routing":{"rules":[{"outboundTag":"proxy2"}]})"))
            << QStringLiteral("rule 0 names an unknown outbound \"proxy2\"");
        // 10,000 lists inside each other. As the whole document it must be parsed and then refused
        // for being a list, not reported as invalid JSON; under an unused member it must be
        // accepted.
        const QString deep = QString(10000, u'[') + QString(10000, u']');
        QTest::newRow("10000 levels as the document") << deep << QStringLiteral("not a JSON object");
        QTest::newRow("10000 levels inside")
            << config(kOutbounds, socks, QStringLiteral(",\"extra\":") + deep) << QString();
    }
    void checksTheConfiguration() {
        QFETCH(QString, text);
        QFETCH(QString, problem);
        const auto found = mcore_standin::checkConfig(text.toStdString());
        if (problem.isEmpty()) {
            // The condition in the message keeps it from reading an empty optional.
            QVERIFY2(!found, found ? found->c_str() : "");
        } else {
            // Returns from the test when there is no complaint, so the next line may read it.
            QVERIFY(found);
            QVERIFY2(QString::fromStdString(*found).contains(problem), found->c_str());
        }
    }

    void fakeBehavesAsTheStandin() {
        FakeMcore core;
        QCOMPARE(core.start(kValid).kind, McoreResult::Kind::failed); // no asset folder yet
        QVERIFY(core.setAsset(QStringLiteral("/assets/core")).ok());
        // The asset folder is set by now, so this refusal comes from the configuration.
        QCOMPARE(core.start(QStringLiteral("[]")).kind, McoreResult::Kind::failed);
        QVERIFY(core.start(kValid).ok());
        QVERIFY(core.startTun(kTunUrl, kTunProxy, kTunMtu).ok());

        const McoreAdapterState state = core.adapterState();
        QVERIFY(state.running && state.tunUp);
        QCOMPARE(state.tunName, QStringLiteral("Mirvalo"));
        // Only startTun() has brought up an adapter so far, and only once.
        QCOMPARE(state.generation, qint64(1));
        QCOMPARE(state.assetDir, std::optional<QString>(QStringLiteral("/assets/core")));
        QCOMPARE(core.lastConfig, kValid);

        core.stopTun();
        core.stop();
        QVERIFY(!core.adapterState().running && !core.adapterState().tunUp);
        // Refused calls are recorded as well: there are three starts here though only the last
        // succeeded. startTun is written with its address, proxy and MTU, so a change to any of
        // the constants shows up here.
        QCOMPARE(core.calls,
                 QStringList({QStringLiteral("start"), QStringLiteral("setAsset /assets/core"),
                              QStringLiteral("start"), QStringLiteral("start"),
                              QStringLiteral("startTun tun://Mirvalo socks5://127.0.0.1:10808 8500"),
                              QStringLiteral("stopTun"), QStringLiteral("stop")}));
    }

    void fakeFailsOnRequest() {
        FakeMcore core;
        core.setAsset(QStringLiteral("/a"));
        // A set error wins over a valid configuration and leaves the core stopped.
        core.startError = QStringLiteral("boom");
        QCOMPARE(core.start(kValid).text, QStringLiteral("boom"));
        QVERIFY(!core.adapterState().running);

        // startError holds until it is reset; without this the start below would fail as well, and
        // startTun() would have no running core.
        core.startError.reset();
        core.startTunError = QStringLiteral("needs admin");
        QVERIFY(core.start(kValid).ok());
        QCOMPARE(core.startTun(kTunUrl, kTunProxy, kTunMtu).text, QStringLiteral("needs admin"));
        QVERIFY(!core.adapterState().tunUp);

        // Set while the core is running: even stop() and the two queries then answer unavailable
        // with this text.
        core.unavailable = QStringLiteral("no library");
        for (const McoreResult& r : {core.stop(), core.stopTun(), core.setAsset(QStringLiteral("/a")),
                                     core.running(), core.version()}) {
            QCOMPARE(r.kind, McoreResult::Kind::unavailable);
            QCOMPARE(r.text, QStringLiteral("no library"));
        }
    }

    void adapterStateIgnoresWhatItCannotRead_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("readable");
        QTest::newRow("not json") << QByteArray("{") << false;
        QTest::newRow("list") << QByteArray("[]") << false;
        // The nulls must be read as "no asset folder" and "no adapter", not make the whole state
        // unreadable.
        QTest::newRow("down") << QByteArray(R"({"running":true,"assetDir":null,"tun":null})") << true;
    }
    void adapterStateIgnoresWhatItCannotRead() {
        QFETCH(QByteArray, json);
        QFETCH(bool, readable);
        const auto state = McoreAdapterState::fromJson(json);
        QCOMPARE(state.has_value(), readable);
        if (state)
            QVERIFY(state->running && !state->tunUp && !state->assetDir);
    }

    void clearNativeEmptiesTheStateFolder() {
        QTemporaryDir root;
        const QString stateDir = mcoreStateDir(root.path());
        // A plain file, a dot file and a file two folders down: the clearing has to handle hidden
        // entries and folders that are not empty.
        QVERIFY(QDir().mkpath(stateDir + QStringLiteral("/cache/inner")));
        touch(stateDir + QStringLiteral("/session.bin"));
        touch(stateDir + QStringLiteral("/.hidden"));
        touch(stateDir + QStringLiteral("/cache/inner/x.dat"));
        const QString assets = mcoreAssetDir(root.path());
        QVERIFY(QDir().mkpath(assets));
        touch(assets + QStringLiteral("/ru_cidrs.txt"));

        McoreStateChannel(stateDir).clearNative();

        // Checked apart from emptiness, since a folder that had been removed would also have no
        // entries to list.
        QVERIFY(QDir(stateDir).exists());
        // Hidden has to be named, because QDir leaves hidden entries out otherwise and a surviving
        // ".hidden" would go unnoticed.
        QVERIFY(QDir(stateDir).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
        QVERIFY(QFile::exists(assets + QStringLiteral("/ru_cidrs.txt")));
    }

    void clearNativeWithoutAFolderDoesNothing() {
        QTemporaryDir root;
        // Clearing must not create the folder it was asked to empty; the last check looks for
        // exactly that.
        McoreStateChannel(root.filePath(QStringLiteral("absent"))).clearNative();
        McoreStateChannel(QString()).clearNative();
        QVERIFY(!QDir(root.filePath(QStringLiteral("absent"))).exists());
    }
};

MIRVALO_TEST_GUILESS_MAIN(TestMcoreModel)
#include "test_mcore_model.moc"
