/*
 * Converts the record of installed routing changes to JSON and back. Writing leaves out whatever
 * is not set; reading trusts nothing in the file beyond its version and checks each entry by
 * itself. A file that cannot be parsed or has another version gives no journal and a reason, while
 * a bad entry is dropped and named and the others survive. The values read here end up as
 * arguments of route commands, hence the narrow checks.
 */
#include "engine/recovery_journal.h"

#include "engine/route_rules.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace mirvalo {

namespace {

// A plain IPv4 address as the route command takes it, nothing else.
bool isIPv4(const QString& text) {
    QHostAddress address;
    // The round trip through `toString()` refuses every spelling but the canonical one, so an
    // address with leading zeros fails even if the parser takes it.
    return address.setAddress(text) && address.protocol() == QAbstractSocket::IPv4Protocol &&
           address.toString() == text;
}

} // namespace

bool RecoveryJournal::empty() const {
    // `splitIfIndex` is not asked, because it only describes `splitRoutes`.
    return !serverRoute && splitRoutes.isEmpty() && !v6Blocked && !bypassDelFile && !tunAdapter;
}

QByteArray RecoveryJournal::toJson() const {
    // Unset entries are omitted, not written as null: the reader takes an undefined value as "not
    // installed" and anything else as an entry to check.
    QJsonObject root{{QStringLiteral("version"), kVersion}};
    if (serverRoute) {
        root.insert(QStringLiteral("serverRoute"),
                    QJsonObject{{QStringLiteral("ip"), serverRoute->ip},
                                {QStringLiteral("gateway"), serverRoute->gateway}});
    }
    if (!splitRoutes.isEmpty()) {
        root.insert(QStringLiteral("splitRoutes"),
                    QJsonObject{{QStringLiteral("networks"), QJsonArray::fromStringList(splitRoutes)},
                                {QStringLiteral("ifIndex"), splitIfIndex}});
    }
    if (v6Blocked)
        root.insert(QStringLiteral("v6Blocked"), true);
    if (tunAdapter)
        root.insert(QStringLiteral("tunAdapter"), true);
    if (bypassDelFile)
        root.insert(QStringLiteral("bypassDelFile"), *bypassDelFile);
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

RecoveryJournal::Read RecoveryJournal::fromJson(const QByteArray& bytes) {
    Read read;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError) {
        read.why = error.errorString();
        return read;
    }
    if (!doc.isObject()) {
        read.why = QStringLiteral("not an object");
        return read;
    }
    const QJsonObject root = doc.object();
    // A missing or non-numeric version becomes -1 and so never matches.
    if (root.value(QStringLiteral("version")).toInt(-1) != kVersion) {
        read.why =
            QStringLiteral("version %1").arg(root.value(QStringLiteral("version")).toVariant().toString());
        return read;
    }

    RecoveryJournal journal;
    const QJsonValue server = root.value(QStringLiteral("serverRoute"));
    if (!server.isUndefined()) {
        const QString ip = server.toObject().value(QStringLiteral("ip")).toString();
        const QString gateway = server.toObject().value(QStringLiteral("gateway")).toString();
        // A missing or non-string field reads as an empty string, which is no address, so half an
        // entry is rejected as a whole.
        if (isIPv4(ip) && isIPv4(gateway))
            journal.serverRoute = HostRoute{ip, gateway};
        else
            read.rejected << QStringLiteral("serverRoute");
    }
    const QJsonValue split = root.value(QStringLiteral("splitRoutes"));
    if (!split.isUndefined()) {
        const QJsonArray networks = split.toObject().value(QStringLiteral("networks")).toArray();
        const int index = split.toObject().value(QStringLiteral("ifIndex")).toInt(0);
        for (const QJsonValue& network : networks) {
            const QString text = network.toString();
            if (routes::kHalfSpaces.contains(text) && !journal.splitRoutes.contains(text) && index > 0)
                journal.splitRoutes << text;
            else
                read.rejected << QStringLiteral("splitRoutes ") + network.toVariant().toString();
        }
        if (!journal.splitRoutes.isEmpty())
            journal.splitIfIndex = index;
    }
    // The adapter needs nothing of its own: the general cleanup drops every stale one.
    journal.tunAdapter = root.value(QStringLiteral("tunAdapter")).toBool(false);
    const QJsonValue v6 = root.value(QStringLiteral("v6Blocked"));
    if (v6.isBool())
        journal.v6Blocked = v6.toBool();
    else if (!v6.isUndefined())
        read.rejected << QStringLiteral("v6Blocked");
    const QJsonValue bypass = root.value(QStringLiteral("bypassDelFile"));
    if (bypass.isString() && !bypass.toString().isEmpty())
        journal.bypassDelFile = bypass.toString();
    else if (!bypass.isUndefined())
        read.rejected << QStringLiteral("bypassDelFile");
    // Set even when entries were rejected, so the caller can undo the rest.
    read.journal = journal;
    return read;
}

} // namespace mirvalo
