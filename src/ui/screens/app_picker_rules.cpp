/*
 * Turns the JSON text printed by the application listing into a clean, sorted list. The text is
 * stripped and parsed, unusable and repeated entries are dropped, and the rest is ordered by
 * lower-case name.
 */
#include "ui/screens/app_picker_rules.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <algorithm>

namespace mirvalo {

namespace {

// Numbers and booleans become text, so a name given as 7 reads "7". Null, lists and objects become
// empty, which makes the caller drop the entry.
QString textOf(const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double:
        return QString::number(value.toDouble());
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    default:
        return {};
    }
}

} // namespace

std::optional<QList<InstalledApp>> parseStartApps(const QString& out) {
    QString text = out.trimmed();
    // trimmed() does not remove a byte order mark, and the JSON parser would be handed it as text.
    if (text.startsWith(QChar(0xFEFF))) {
        text = text.mid(1).trimmed();
    }
    if (text.isEmpty()) {
        return QList<InstalledApp>{};
    }
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) {
        return std::nullopt;
    }
    // One application comes as an object rather than a list of one.
    const QJsonArray items = doc.isObject() ? QJsonArray{doc.object()} : doc.array();
    QList<InstalledApp> apps;
    QSet<QString> seen;
    for (const QJsonValue& item : items) {
        if (!item.isObject()) {
            continue;
        }
        const QJsonObject o = item.toObject();
        InstalledApp app{textOf(o.value(QStringLiteral("Name"))).trimmed(),
                         textOf(o.value(QStringLiteral("AppID"))).trimmed()};
        // An entry without a name is skipped before its identifier is recorded, so a later named
        // entry with that identifier still counts.
        if (app.label.isEmpty() || app.package.isEmpty() || seen.contains(app.package)) {
            continue;
        }
        seen.insert(app.package);
        apps.append(std::move(app));
    }
    QStringList keys;
    keys.reserve(apps.size());
    QList<qsizetype> order(apps.size());
    for (qsizetype i = 0; i < apps.size(); ++i) {
        keys.append(apps[i].label.toLower());
        order[i] = i;
    }
    // Sorts positions, so each name is lowered once and keys stays aligned with apps. For Zoom,
    // calc, Calc the order becomes 1, 2, 0: equal names keep their listed order.
    std::stable_sort(order.begin(), order.end(),
                     [&keys](qsizetype a, qsizetype b) { return keys[a] < keys[b]; });
    QList<InstalledApp> sorted;
    sorted.reserve(apps.size());
    for (const qsizetype i : order) {
        sorted.append(std::move(apps[i]));
    }
    return sorted;
}

} // namespace mirvalo
