/*
 * Turns a demo world's link into JSON text and back, so that a client in another process can be
 * pointed at the world through a file. Writing goes from writeFile through toJson; reading goes
 * from readFile through fromJson, which pulls each field out with a Reader. The Reader does not
 * stop at a bad field but notes its key, and fromJson hands back a link only when no key was
 * noted. The keys are spelt out in both directions, so a field added or renamed in one of them has
 * to change in the other as well.
 */
#include "demo/demo_world_link.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace mirvalo {

namespace {

// PEM is plain ASCII, so the trip through Latin-1 loses nothing; Reader::certificates turns the
// texts back.
QJsonArray certificates(const QList<QSslCertificate>& list) {
    QJsonArray out;
    for (const QSslCertificate& c : list) {
        out.append(QString::fromLatin1(c.toPem()));
    }
    return out;
}

// Takes any container of strings, since the callers pass fixed-size arrays and not only Qt lists.
QJsonArray texts(const auto& list) {
    QJsonArray out;
    for (const QString& s : list) {
        out.append(s);
    }
    return out;
}

// Reads the fields of one object, remembering the first one that is missing or of another type.
class Reader {
public:
    explicit Reader(QJsonObject object)
        : _object(std::move(object)) {}

    // A missing key gives an empty string and is noted. A key that is present with an empty string
    // is valid, which is how a link without a session passes.
    QString text(const char* key) {
        const QJsonValue v = value(key, QJsonValue::String);
        return v.toString();
    }
    // Accepts whole numbers from 0 to 65535. 70000 is noted as bad, and so is 80.5, because toInt
    // falls back to -1 for a number that is not whole. The value returned after a failure has no
    // meaning, as fromJson then drops the whole link.
    quint16 port(const char* key) {
        const QJsonValue v = value(key, QJsonValue::Double);
        const int port = v.toInt(-1);
        if (v.isDouble() && (port < 0 || port > 65535)) {
            fail(key);
        }
        return quint16(std::max(port, 0));
    }
    bool flag(const char* key) { return value(key, QJsonValue::Bool).toBool(); }
    // A `size` of -1 accepts any length. On a mismatch the array is still returned as it was read,
    // so callers must bound their loops by its real size too.
    QJsonArray array(const char* key, qsizetype size = -1) {
        const QJsonArray a = value(key, QJsonValue::Array).toArray();
        if (size >= 0 && a.size() != size) {
            fail(key);
        }
        return a;
    }
    QList<QSslCertificate> certificates(const char* key) {
        QList<QSslCertificate> out;
        for (const QJsonValue& v : array(key)) {
            // Text without a readable PEM block gives a null certificate, and one such entry fails
            // the whole key.
            const QSslCertificate c(v.toString().toLatin1(), QSsl::Pem);
            if (c.isNull()) {
                fail(key);
            }
            out.append(c);
        }
        return out;
    }
    const QString& missing() const { return _missing; }
    // Keeps the first key only, so the reason names the earliest bad field in reading order.
    void fail(const char* key) {
        if (_missing.isEmpty()) {
            _missing = QLatin1String(key);
        }
    }

private:
    QJsonValue value(const char* key, QJsonValue::Type type) {
        const QJsonValue v = _object.value(QLatin1String(key));
        // An absent key reads as Undefined, so it fails this test just as a value of the wrong
        // type does.
        if (v.type() != type) {
            fail(key);
        }
        return v;
    }

    QJsonObject _object;
    QString _missing;
};

} // namespace

// Every key is written even when its value is empty, because fromJson refuses a text that lacks
// one.
QByteArray DemoWorldLink::toJson() const {
    const ServiceEndpoints& e = endpoints;
    QJsonArray entries;
    for (const ServiceEndpoints::FallbackEntry& f : e.fallbackEntries) {
        entries.append(QJsonObject{{"label", f.label}, {"ip", f.ip}, {"autoOnly", f.autoOnly}});
    }
    const QJsonObject object{
        {"apiBases", texts(e.apiBases)},
        {"traceV4", e.traceV4.toString()},
        {"traceV6", e.traceV6.toString()},
        {"tcpProbeHost", e.tcpProbeHost},
        {"tcpProbeTlsPort", e.tcpProbeTlsPort},
        {"tcpProbePlainPort", e.tcpProbePlainPort},
        {"pingPort", e.pingPort},
        {"releaseFeed", e.releaseFeed.toString()},
        {"releaseListing", e.releaseListing.toString()},
        {"codeSignPublisher", e.codeSignPublisher},
        {"codeSignIssuer", e.codeSignIssuer},
        {"codeSignAnchors", certificates(e.codeSignAnchors)},
        {"entryHost", e.entryHost},
        {"fallbackEntries", entries},
        {"supportBotLink", e.supportBotLink},
        {"supportEmail", e.supportEmail},
        {"householdAddress", e.householdAddress},
        {"householdFallbackPrefix", e.householdFallbackPrefix},
        {"householdPort", e.householdPort},
        {"mdnsHost", e.mdnsHost},
        {"mdnsPort", e.mdnsPort},
        {"extraCaCertificates", certificates(e.extraCaCertificates)},
        {"botPage", botPage},
        {"paymentPages", texts(paymentPages)},
        {"sessionToken", sessionToken},
    };
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

std::optional<DemoWorldLink> DemoWorldLink::fromJson(const QByteArray& json, QString* why) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    // Text such as "[1]" parses without an error but is no object, hence the second test and its
    // own reason.
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        if (why) {
            *why = error.error != QJsonParseError::NoError ? error.errorString()
                                                           : QStringLiteral("not an object");
        }
        return std::nullopt;
    }
    Reader r(doc.object());
    DemoWorldLink link;
    ServiceEndpoints& e = link.endpoints;
    const QJsonArray bases = r.array("apiBases", qsizetype(e.apiBases.size()));
    // Bounded by both sizes: a list of the wrong length has been noted by now, but the loop still
    // runs over it.
    for (size_t i = 0; i < e.apiBases.size() && i < size_t(bases.size()); ++i) {
        e.apiBases[i] = bases[qsizetype(i)].toString();
    }
    e.traceV4 = QUrl(r.text("traceV4"));
    e.traceV6 = QUrl(r.text("traceV6"));
    e.tcpProbeHost = r.text("tcpProbeHost");
    e.tcpProbeTlsPort = r.port("tcpProbeTlsPort");
    e.tcpProbePlainPort = r.port("tcpProbePlainPort");
    e.pingPort = r.port("pingPort");
    e.releaseFeed = QUrl(r.text("releaseFeed"));
    e.releaseListing = QUrl(r.text("releaseListing"));
    e.codeSignPublisher = r.text("codeSignPublisher");
    e.codeSignIssuer = r.text("codeSignIssuer");
    e.codeSignAnchors = r.certificates("codeSignAnchors");
    e.entryHost = r.text("entryHost");
    const QJsonArray entries = r.array("fallbackEntries", qsizetype(e.fallbackEntries.size()));
    for (size_t i = 0; i < e.fallbackEntries.size() && i < size_t(entries.size()); ++i) {
        // Each entry gets a Reader of its own, whose notes do not reach `r` by themselves. An
        // entry without "ip" is therefore passed on as a failure of "fallbackEntries", and that is
        // the key the reason shows.
        Reader entry(entries[qsizetype(i)].toObject());
        e.fallbackEntries[i] = {entry.text("label"), entry.text("ip"), entry.flag("autoOnly")};
        if (!entry.missing().isEmpty()) {
            r.fail("fallbackEntries");
        }
    }
    e.supportBotLink = r.text("supportBotLink");
    e.supportEmail = r.text("supportEmail");
    e.householdAddress = r.text("householdAddress");
    e.householdFallbackPrefix = r.text("householdFallbackPrefix");
    e.householdPort = r.port("householdPort");
    e.mdnsHost = r.text("mdnsHost");
    e.mdnsPort = r.port("mdnsPort");
    e.extraCaCertificates = r.certificates("extraCaCertificates");
    link.botPage = r.text("botPage");
    const QJsonArray pages = r.array("paymentPages", qsizetype(link.paymentPages.size()));
    for (size_t i = 0; i < link.paymentPages.size() && i < size_t(pages.size()); ++i) {
        link.paymentPages[i] = pages[qsizetype(i)].toString();
    }
    link.sessionToken = r.text("sessionToken");
    // The one check for all the reads above; a partly filled link never leaves this function.
    if (!r.missing().isEmpty()) {
        if (why) {
            *why = QStringLiteral("no valid \"%1\"").arg(r.missing());
        }
        return std::nullopt;
    }
    return link;
}

std::optional<DemoWorldLink> DemoWorldLink::readFile(const QString& path, QString* why) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (why) {
            *why = file.errorString();
        }
        return std::nullopt;
    }
    return fromJson(file.readAll(), why);
}

bool DemoWorldLink::writeFile(const QString& path) const {
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and puts it in place at commit(). If opening or writing
    // fails, commit() is not reached and an earlier file at `path` stays as it was.
    return file.open(QIODevice::WriteOnly) && file.write(toJson()) >= 0 && file.commit();
}

} // namespace mirvalo
