// The client's configuration on real traffic. Debian's v2ray runs behind the real-core library, which
// McoreFfi loads by bare name into the real connect of the simulated Windows world; a second v2ray is
// the server (VLESS over TLS on 127.0.0.2, its traffic leaving from 127.0.0.3); small HTTP servers
// answer with the address they were reached from. Requests through the SOCKS inbound for a table of
// destinations must land where the routing and parental rules send them: through the tunnel, direct,
// or nowhere. All of it runs in a network namespace of the test's own that holds only loopback.
#include "engine/test_windows_world.h"
#include "geo_data.h"
#include "private_network.h"

#include "demo/demo_tls.h"
#include "mcore/mcore_adapter_state.h"
#include "mcore/mcore_ffi.h"
#include "routing/routing_services.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLibrary>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QProcess>
#include <QSslKey>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>
#include <memory>

using namespace mirvalo;
using test::WindowsWorld;

namespace {

QString gNoNetwork; // why the private network could not be had; null when it could

const QString kProgram = QStringLiteral(MIRVALO_V2RAY_PROGRAM);
const QString kUserId = QStringLiteral("5783a3e7-e373-51cd-8642-c83782b807c5");
const QString kServer = QStringLiteral("127.0.0.2");
const QString kServerExit = QStringLiteral("127.0.0.3"); // where the server's traffic leaves from
const QString kClientExit = QStringLiteral("127.0.0.1"); // where direct traffic comes from
const QString kServiceId = QStringLiteral("vk");         // the service group sent direct

// Where a request landed: through the tunnel, direct, or blocked by the core.
const QString proxy = QStringLiteral("proxy");
const QString direct = QStringLiteral("direct");
const QString block = QStringLiteral("block");

struct Destination {
    QString label;
    QString host;    // what the request names: a name, or the address itself
    QString address; // where its HTTP server listens
};

QString serviceDomain() {
    return serviceDomains({kServiceId}).value(0);
}

// In this order in every row of the table.
const QList<Destination>& destinations() {
    static const QList<Destination> list{
        {QStringLiteral("user's direct site"), QStringLiteral("mydirect.test"), QStringLiteral("127.0.5.1")},
        {QStringLiteral("user's VPN site"), QStringLiteral("myvpn.test"), QStringLiteral("127.0.5.2")},
        {QStringLiteral("service group's domain"), serviceDomain(), QStringLiteral("127.0.5.3")},
        {QStringLiteral("category-ru name"), QStringLiteral("ru-site.test"), QStringLiteral("127.0.5.4")},
        {QStringLiteral("geoip:ru address"), QStringLiteral("127.0.2.1"), QStringLiteral("127.0.2.1")},
        {QStringLiteral("name with a geoip:ru address"), QStringLiteral("ru-host.test"),
         QStringLiteral("127.0.2.2")},
        {QStringLiteral("private address"), QStringLiteral("127.0.1.1"), QStringLiteral("127.0.1.1")},
        {QStringLiteral("ads name"), QStringLiteral("ads.test"), QStringLiteral("127.0.5.5")},
        {QStringLiteral("unlisted name"), QStringLiteral("elsewhere.test"), QStringLiteral("127.0.5.6")},
        {QStringLiteral("parental blocked site"), QStringLiteral("blocked.test"),
         QStringLiteral("127.0.5.7")},
    };
    return list;
}

QByteArray hostsFile() {
    QByteArray out = "127.0.0.1 localhost\n";
    for (const Destination& d : destinations()) {
        if (d.host != d.address)
            out += (d.address + QLatin1Char(' ') + d.host + QLatin1Char('\n')).toUtf8();
    }
    return out;
}

// The rule lists the client's rules name. "private" holds one loopback block only, so that the rest
// of 127.0.0.0/8 can stand for the internet.
void writeGeoData(const QString& dir) {
    using test::GeoDomain;
    QVERIFY(QDir().mkpath(dir));
    QFile ip(QDir(dir).filePath(QStringLiteral("geoip.dat")));
    QVERIFY(ip.open(QIODevice::WriteOnly));
    ip.write(test::geoIpList({
        {QStringLiteral("private"),
         {QStringLiteral("127.0.1.0/24"), QStringLiteral("10.0.0.0/8"), QStringLiteral("172.16.0.0/12"),
          QStringLiteral("192.168.0.0/16")}},
        {QStringLiteral("ru"), {QStringLiteral("127.0.2.0/24")}},
    }));
    QFile site(QDir(dir).filePath(QStringLiteral("geosite.dat")));
    QVERIFY(site.open(QIODevice::WriteOnly));
    site.write(test::geoSiteList({
        {QStringLiteral("category-ru"), {GeoDomain{GeoDomain::Type::domain, QStringLiteral("ru-site.test")}}},
        {QStringLiteral("category-ads-all"),
         {GeoDomain{GeoDomain::Type::domain, QStringLiteral("ads.test")}}},
    }));
}

QJsonArray pemLines(const QByteArray& pem) {
    QJsonArray lines;
    for (const QByteArray& line : pem.trimmed().split('\n'))
        lines.append(QString::fromLatin1(line));
    return lines;
}

// The service's configuration: VLESS over TLS to the server, the SOCKS inbound, and name lookups by the
// system's resolver (the defaults the client writes, 1.1.1.1 and 8.8.8.8, cannot answer here). With
// `localOutbounds` false it has only the tunnel, as most public configurations do.
QByteArray serviceConfig(const QSslCertificate& ca, bool localOutbounds) {
    QJsonArray outbounds{QJsonObject{
        {"tag", "proxy"},
        {"protocol", "vless"},
        {"settings",
         QJsonObject{
             {"vnext", QJsonArray{QJsonObject{
                           {"address", kServer},
                           {"port", 443},
                           {"users", QJsonArray{QJsonObject{{"id", kUserId}, {"encryption", "none"}}}}}}}}},
        {"streamSettings",
         QJsonObject{
             {"network", "tcp"},
             {"security", "tls"},
             {"tlsSettings", QJsonObject{{"serverName", "localhost"},
                                         {"certificates",
                                          QJsonArray{QJsonObject{{"usage", "verify"},
                                                                 {"certificate", pemLines(ca.toPem())}}}}}}}},
    }};
    if (localOutbounds) {
        outbounds.append(QJsonObject{{"tag", "direct"}, {"protocol", "freedom"}});
        outbounds.append(QJsonObject{{"tag", "block"}, {"protocol", "blackhole"}});
    }
    const QJsonObject config{
        {"log", QJsonObject{{"loglevel", "warning"}}},
        {"inbounds", QJsonArray{QJsonObject{
                         {"tag", "socks"}, {"listen", "127.0.0.1"}, {"port", 10808}, {"protocol", "socks"}}}},
        {"outbounds", outbounds},
        {"dns", QJsonObject{{"servers", QJsonArray{"localhost"}}}},
    };
    return QJsonDocument(config).toJson(QJsonDocument::Compact);
}

QByteArray serverConfig(const QSslConfiguration& tls) {
    const QJsonObject config{
        {"log", QJsonObject{{"loglevel", "warning"}}},
        {"inbounds",
         QJsonArray{QJsonObject{
             {"listen", kServer},
             {"port", 443},
             {"protocol", "vless"},
             {"settings",
              QJsonObject{{"clients", QJsonArray{QJsonObject{{"id", kUserId}}}}, {"decryption", "none"}}},
             {"streamSettings",
              QJsonObject{
                  {"network", "tcp"},
                  {"security", "tls"},
                  {"tlsSettings",
                   QJsonObject{{"certificates", QJsonArray{QJsonObject{
                                                    {"certificate", pemLines(tls.localCertificate().toPem())},
                                                    {"key", pemLines(tls.privateKey().toPem())}}}}}}}}}}},
        {"outbounds", QJsonArray{QJsonObject{{"protocol", "freedom"}, {"sendThrough", kServerExit}}}},
    };
    return QJsonDocument(config).toJson(QJsonDocument::Compact);
}

bool accepts(const QString& address, quint16 port) {
    QTcpSocket socket;
    socket.connectToHost(address, port);
    return socket.waitForConnected(200);
}

// The engine's core, with the last configuration it was given kept for a test to look at.
class KeepingCore final : public McoreApi {
public:
    McoreResult setAsset(const QString& dir) override { return _ffi.setAsset(dir); }
    McoreResult start(const QString& config) override {
        {
            QMutexLocker lock(&_lock);
            _config = config;
        }
        return _ffi.start(config);
    }
    McoreResult stop() override { return _ffi.stop(); }
    McoreResult running() override { return _ffi.running(); }
    McoreResult version() override { return _ffi.version(); }
    McoreResult startTun(const QString& tun, const QString& proxy, int mtu) override {
        return _ffi.startTun(tun, proxy, mtu);
    }
    McoreResult stopTun() override { return _ffi.stopTun(); }

    QString lastConfig() const {
        QMutexLocker lock(&_lock);
        return _config;
    }
    McoreFfi& ffi() { return _ffi; }

private:
    McoreFfi _ffi;
    mutable QMutex _lock;
    QString _config;
};

// What the core wrote in its current run, through the library's own export.
QString coreOutput() {
    QLibrary library(QStringLiteral("mcore"));
    using OutputFn = char* (*)();
    const auto output = reinterpret_cast<OutputFn>(library.resolve("MV2rayOutput"));
    const auto free = reinterpret_cast<McoreFfi::FreeFn>(library.resolve("MFree"));
    if (!output || !free)
        return QStringLiteral("(no MV2rayOutput: is this the real-core library?)");
    return takeNativeString(output(), free).value_or(QString());
}

// The outbound the core's access log names for the request to `host`, once it is written.
QString detourOf(const QString& host) {
    const QString accepted = QStringLiteral(" accepted tcp:%1:80 [").arg(host);
    QString tag;
    const bool logged = QTest::qWaitFor(
        [&] {
            const QString log = coreOutput();
            const qsizetype at = log.lastIndexOf(accepted);
            if (at < 0)
                return false;
            const qsizetype from = at + accepted.size();
            tag = log.mid(from, log.indexOf(QLatin1Char(']'), from) - from);
            return true;
        },
        2000);
    return logged ? tag : QStringLiteral("nothing logged");
}

// One request through the SOCKS inbound, the name handed to the core as it is.
QString landing(const QString& host) {
    QNetworkAccessManager nam;
    nam.setProxy(QNetworkProxy(QNetworkProxy::Socks5Proxy, QStringLiteral("127.0.0.1"), 10808));
    QNetworkRequest request(QUrl(QStringLiteral("http://%1/").arg(host)));
    request.setRawHeader("Connection", "close");
    request.setTransferTimeout(5000);
    const std::unique_ptr<QNetworkReply> reply(nam.get(request));
    if (!QTest::qWaitFor([&] { return reply->isFinished(); }, 8000))
        return QStringLiteral("no end");
    const QString body = QString::fromUtf8(reply->readAll());
    if (reply->error() == QNetworkReply::NoError) {
        if (body == QLatin1String("peer=") + kServerExit)
            return proxy;
        if (body == QLatin1String("peer=") + kClientExit)
            return direct;
        return QStringLiteral("answered with ") + body;
    }
    // No answer: a block only when the core says so, not when the tunnel lost the request.
    const QString tag = detourOf(host);
    return tag == block ? block : QStringLiteral("lost (%1; core: %2)").arg(reply->errorString(), tag);
}

enum class Mode { smart, allVpn, russiaAccess, parentalOpen, parentalClosed };

// The parental record of the service: open all day or closed now, one blocked site either way.
QJsonObject parentalRecord(bool open, const QDateTime& now) {
    const QTime time = now.toUTC().time();
    const auto hhmm = [](int minutes) {
        return QStringLiteral("%1:%2")
            .arg(minutes / 60 % 24, 2, 10, QLatin1Char('0'))
            .arg(minutes % 60, 2, 10, QLatin1Char('0'));
    };
    const int later = time.hour() * 60 + time.minute() + 120; // the hour two hours from now
    const QJsonValue window =
        open ? QJsonValue() : QJsonObject{{"from", hhmm(later)}, {"to", hhmm(later + 60)}};
    return QJsonObject{
        {"ok", true},
        {"enabled", true},
        {"schedule", QJsonObject{{"tz_offset", 0}, {"weekdays", window}, {"weekend", window}}},
        {"block_hosts", QJsonArray{"blocked.test"}},
        {"now_utc", now.toUTC().toString(Qt::ISODate)},
    };
}

bool inCi() {
    return qEnvironmentVariable("CI") == QLatin1String("true");
}

} // namespace

Q_DECLARE_METATYPE(Mode)

class TestRealCoreDataPath : public QObject {
    Q_OBJECT

    std::optional<QSslConfiguration> _tls;
    QProcess _server;
    std::vector<std::unique_ptr<LocalHttpServer>> _sites;
    KeepingCore _core;

    // The real connect with the real core, in `mode`, for the service's configuration.
    void connectIn(WindowsWorld& w, Mode mode, bool localOutbounds) {
        w.nativeCore = &_core;
        w.host.coreState = [] { return readStandinState(); };
        w.service.route("GET", QStringLiteral("/api/conf/xray"),
                        LocalReply::text(serviceConfig(_tls->localCertificate(), localOutbounds)));
        w.setEntries({kServer});
        writeGeoData(mcoreAssetDir(w.tp.system.exeDir));
        w.routing->addSite(QStringLiteral("mydirect.test"), false);
        w.routing->addSite(QStringLiteral("myvpn.test"), true);
        w.routing->setService(kServiceId, true);
        w.routing->setMode(mode == Mode::allVpn ? RouteMode::allVpn : RouteMode::smart);
        if (mode == Mode::parentalOpen || mode == Mode::parentalClosed)
            w.parental->applyServer(parentalRecord(mode == Mode::parentalOpen, w.tp.clock.now()));
        w.connect(mode == Mode::russiaAccess ? 4 : 1);
    }

    // The whole table in one text, so that a failure shows every row.
    static QString table(const QStringList& landings) {
        QStringList rows;
        for (qsizetype i = 0; i < destinations().size(); ++i)
            rows << destinations()[i].label + QStringLiteral(": ") + landings.value(i);
        return QLatin1Char('\n') + rows.join(QLatin1Char('\n'));
    }

private Q_SLOTS:
    void initTestCase() {
        const auto unavailable = [](const QString& why) {
            if (inCi())
                QFAIL(qPrintable(QStringLiteral("CI needs the real core: ") + why));
            QSKIP(qPrintable(why));
        };
        if (!gNoNetwork.isNull())
            return unavailable(QStringLiteral("no private network namespace: ") + gNoNetwork);
        if (!QFileInfo(kProgram).isExecutable())
            return unavailable(kProgram + QStringLiteral(" is not installed (scripts/setup installs v2ray)"));
        if (!_core.ffi().version().text.contains(QLatin1String("v2ray")))
            return unavailable(QStringLiteral("the library found as \"mcore\" is not the real-core one"));

        _tls = selfSignedLoopbackTls();
        QVERIFY(_tls);
        for (const Destination& d : destinations()) {
            auto site = std::make_unique<LocalHttpServer>();
            QVERIFY2(site->listenOn(QHostAddress(d.address), 80), qPrintable(d.address));
            site->setFallback([](const LocalRequest& r) {
                return LocalReply::text(QByteArray("peer=") + r.peer.toString().toLatin1());
            });
            _sites.push_back(std::move(site));
        }
        _server.setProcessEnvironment(QProcessEnvironment());
        _server.setProcessChannelMode(QProcess::MergedChannels);
        _server.start(kProgram, {QStringLiteral("-config"), QStringLiteral("stdin:")});
        QVERIFY(_server.waitForStarted());
        _server.write(serverConfig(*_tls));
        _server.closeWriteChannel();
        QVERIFY2(QTest::qWaitFor([] { return accepts(kServer, 443); }, 10000), _server.readAll().constData());
    }

    void cleanupTestCase() {
        _server.terminate();
        if (!_server.waitForFinished(3000))
            _server.kill();
    }

    void landings_data() {
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<bool>(
            "localOutbounds"); // whether the service's configuration has "block" and "direct"
        QTest::addColumn<QStringList>("expected"); // in the order of destinations()
        // A name whose address is in geoip:ru goes by the catch-all rule under "Access to Russia" and
        // under a closed schedule: the core tries every rule on the name before it looks the address up.
        const QList<std::tuple<const char*, Mode, QStringList>> modes{
            {"smart",
             Mode::smart,
             {direct, proxy, direct, direct, direct, direct, direct, block, proxy, proxy}},
            {"all through the VPN",
             Mode::allVpn,
             {direct, proxy, direct, proxy, proxy, proxy, direct, block, proxy, proxy}},
            {"Access to Russia",
             Mode::russiaAccess,
             {direct, proxy, proxy, proxy, proxy, direct, direct, block, direct, direct}},
            {"parental, open",
             Mode::parentalOpen,
             {direct, proxy, direct, direct, direct, direct, direct, block, proxy, block}},
            {"parental, closed",
             Mode::parentalClosed,
             {block, block, block, direct, direct, block, direct, block, block, block}},
        };
        for (const auto& [name, mode, expected] : modes) {
            QTest::addRow("%s", name) << mode << true << expected;
            QTest::addRow("%s, service without block and direct", name) << mode << false << expected;
        }
    }
    void landings() {
        QFETCH(Mode, mode);
        QFETCH(bool, localOutbounds);
        QFETCH(QStringList, expected);
        WindowsWorld w;
        connectIn(w, mode, localOutbounds);
        QVERIFY2(w.vpn().status() == VpnStatus::connected,
                 qPrintable(w.vpn().errorText() + QLatin1Char('\n') + w.engineLog().join(QLatin1Char('\n'))));
        if (!localOutbounds) // what makes blocking hold for such a service
            QVERIFY(w.engineLog().contains(
                QString::fromUtf8("conf-outbounds: добавлены недостающие аутбаунды: block, direct")));
        QStringList seen;
        for (const Destination& d : destinations())
            seen << landing(d.host);
        QCOMPARE(table(seen), table(expected));
        w.disconnect();
    }

    // The fault the added outbounds mend: the same rules without a "block" outbound send the blocked
    // traffic through the tunnel, which is where the core's default outbound leads.
    void withoutTheAddedBlockBlockingFailsOpen() {
        WindowsWorld w;
        connectIn(w, Mode::parentalClosed, false);
        QCOMPARE(w.vpn().status(), VpnStatus::connected);
        QJsonObject config = QJsonDocument::fromJson(_core.lastConfig().toUtf8()).object();
        w.disconnect();
        QJsonArray outbounds;
        for (const QJsonValue& outbound : config.value("outbounds").toArray()) {
            if (outbound.toObject().value("tag") != QLatin1String("block"))
                outbounds.append(outbound);
        }
        config.insert("outbounds", outbounds);
        const McoreResult started =
            _core.ffi().start(QString::fromUtf8(QJsonDocument(config).toJson(QJsonDocument::Compact)));
        QVERIFY2(started.ok(), qPrintable(started.text));
        const QString seen = landing(QStringLiteral("myvpn.test"));
        const QString log = coreOutput();
        _core.ffi().stop();
        QCOMPARE(seen, proxy);
        QVERIFY2(log.contains(QLatin1String("non existing tag: block")), qPrintable(log));
    }

    // MStart answers once the SOCKS inbound listens, or with the core's own words; the gaps of this
    // older core are met in the library, not in the configuration the client writes.
    void startAnswers_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("error"); // a part of the error text; empty: it starts
        QTest::newRow("the client's sniffers, quic among them") << QString() << QString();
        QTest::newRow("an outbound the core does not know")
            << QStringLiteral("unknown protocol") << QStringLiteral("unknown config id: teleport");
        QTest::newRow("REALITY is refused, not run unencrypted")
            << QStringLiteral("reality") << QStringLiteral("has no REALITY");
        QTest::newRow("not JSON: the core's own panic")
            << QStringLiteral("not JSON") << QStringLiteral("panic: ");
        QTest::newRow("the SOCKS port taken")
            << QStringLiteral("port taken") << QStringLiteral("already in use");
    }
    void startAnswers() {
        QFETCH(QString, change);
        QFETCH(QString, error);
        QJsonObject config = QJsonDocument::fromJson(serviceConfig(_tls->localCertificate(), true)).object();
        QJsonArray inbounds = config.value("inbounds").toArray();
        QJsonObject socks = inbounds.first().toObject();
        socks.insert("sniffing",
                     QJsonObject{{"enabled", true}, {"destOverride", QJsonArray{"http", "tls", "quic"}}});
        inbounds[0] = socks;
        config.insert("inbounds", inbounds);
        QJsonArray outbounds = config.value("outbounds").toArray();
        QJsonObject tunnel = outbounds.first().toObject();
        if (change == QLatin1String("unknown protocol"))
            tunnel.insert("protocol", "teleport");
        if (change == QLatin1String("reality"))
            tunnel.insert("streamSettings", QJsonObject{{"network", "tcp"}, {"security", "reality"}});
        outbounds[0] = tunnel;
        config.insert("outbounds", outbounds);
        QString text = QString::fromUtf8(QJsonDocument(config).toJson(QJsonDocument::Compact));
        if (change == QLatin1String("not JSON"))
            text = QStringLiteral("{oops");
        QTcpServer squatter;
        if (change == QLatin1String("port taken"))
            QVERIFY(squatter.listen(QHostAddress::LocalHost, 10808));

        McoreFfi& core = _core.ffi();
        core.setAsset(QDir::tempPath());
        const McoreResult started = core.start(text);
        const bool listening = started.ok() && accepts(QStringLiteral("127.0.0.1"), 10808);
        core.stop();
        if (error.isEmpty()) {
            QVERIFY2(started.ok(), qPrintable(started.text));
            QVERIFY(listening);
        } else {
            QCOMPARE(started.kind, McoreResult::Kind::failed);
            QVERIFY2(started.text.contains(error), qPrintable(started.text));
        }
        QCOMPARE(core.running().value, 0);
    }
};

int main(int argc, char** argv) {
    // First, while the process has one thread: the namespaces every child inherits.
    gNoNetwork = test::enterPrivateNetwork(hostsFile());
    QCoreApplication app(argc, argv);
    TestRealCoreDataPath test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_realcore_datapath.moc"
