/*
 * Turns a feed's JSON and the running version into an update offer, or none, without network,
 * clock or settings. Version texts are cleaned, split into numbers and compared number by number;
 * the chosen release's assets are then gathered by name with their links and, where given,
 * digests. Input that cannot be read yields an empty result instead of a guess.
 */
#include "update/update_check_rules.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <algorithm>

namespace mirvalo {

namespace {

// Lets a feed give a number or a boolean where text is expected. Null, lists, objects and missing
// fields become empty text, which makes releaseFromFeed skip the asset.
QString textOf(const QJsonValue& value) {
    if (value.isString()) {
        return value.toString();
    }
    if (value.isDouble()) {
        return QString::number(value.toDouble());
    }
    if (value.isBool()) {
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    }
    return {};
}

// "sha256" as 64 hex digits, or "digest" as "sha256:" and those digits; lower case; empty otherwise.
QString digestOf(const QJsonObject& asset) {
    static const QRegularExpression kHex(QStringLiteral("^[0-9a-fA-F]{64}$"));
    QString hex = asset.value(QStringLiteral("sha256")).toString().trimmed();
    // "digest" is consulted only when "sha256" is empty. A malformed "sha256" therefore gives no
    // digest at all, even beside a good "digest".
    if (hex.isEmpty()) {
        const QString digest = asset.value(QStringLiteral("digest")).toString().trimmed();
        if (digest.startsWith(QStringLiteral("sha256:"), Qt::CaseInsensitive)) {
            hex = digest.mid(7);
        }
    }
    return kHex.match(hex).hasMatch() ? hex.toLower() : QString();
}

} // namespace

// "v1.4.10-beta+7" becomes "1.4.10" at the dash; "1.4+7-x" first becomes "1.4+7" and then "1.4".
// Only one leading letter goes, so "vv1" stays unreadable for parseVersion.
QString cleanVersion(const QString& version) {
    QString v = version.trimmed();
    if (v.startsWith(QLatin1Char('v')) || v.startsWith(QLatin1Char('V'))) {
        v.remove(0, 1);
    }
    const qsizetype dash = v.indexOf(QLatin1Char('-'));
    if (dash >= 0) {
        v.truncate(dash);
    }
    const qsizetype plus = v.indexOf(QLatin1Char('+'));
    if (plus >= 0) {
        v.truncate(plus);
    }
    return v;
}

std::optional<QList<quint64>> parseVersion(const QString& version) {
    const QString v = cleanVersion(version);
    if (v.isEmpty()) {
        return std::nullopt;
    }
    QList<quint64> numbers;
    // Splitting keeps empty parts, so "1..2" and "1." are refused.
    for (const QString& part : v.split(QLatin1Char('.'))) {
        // Digits only: no sign, no blank, nothing a lenient number reader would let through.
        if (part.isEmpty() || !std::all_of(part.begin(), part.end(), [](QChar c) {
                return c >= QLatin1Char('0') && c <= QLatin1Char('9');
            })) {
            return std::nullopt;
        }
        bool ok = false;
        const quint64 n = part.toULongLong(&ok);
        if (!ok) {
            return std::nullopt; // beyond 64 bits: unreadable, never wrapped
        }
        numbers.append(n);
    }
    return numbers;
}

// Compares as numbers, not text: 1.10 is newer than 1.9 because 10 > 9. 1.4 equals 1.4.0, the
// missing part being 0.
int compareVersions(const QList<quint64>& a, const QList<quint64>& b) {
    const qsizetype n = std::max(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const quint64 x = i < a.size() ? a[i] : 0;
        const quint64 y = i < b.size() ? b[i] : 0;
        if (x != y) {
            return x > y ? 1 : -1;
        }
    }
    return 0;
}

bool isReleaseFeed(const QByteArray& body) {
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    return doc.isArray() && !doc.array().isEmpty();
}

std::optional<UpdateInfo> releaseFromFeed(const QByteArray& body, const QString& running,
                                          const QString& downloadPage) {
    const auto current = parseVersion(running);
    if (!current) {
        return std::nullopt;
    }
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    if (!doc.isArray()) {
        return std::nullopt;
    }
    QJsonObject release;
    bool found = false;
    for (const QJsonValue& item : doc.array()) {
        // Takes the first entry in feed order that is not marked as a prerelease, without looking
        // for the highest version. A missing "prerelease" field counts as a full release.
        if (item.isObject() && item.toObject().value(QStringLiteral("prerelease")) != QJsonValue(true)) {
            release = item.toObject();
            found = true;
            break;
        }
    }
    if (!found) {
        return std::nullopt;
    }
    const QString tag = release.value(QStringLiteral("tag_name")).toString();
    const auto version = parseVersion(tag);
    if (!version) {
        // An unreadable tag ends the search; later entries are not tried.
        return std::nullopt;
    }
    const QJsonValue minValue = release.value(QStringLiteral("min_supported_version"));
    // Anything but a readable version string means no minimum, so a malformed field cannot force
    // an update.
    const auto minimum = minValue.isString() ? parseVersion(minValue.toString()) : std::nullopt;
    // A client on 1.2.0 with a minimum of 1.3.0 must update; one on 1.3.0 need not.
    const bool mandatory = minimum && compareVersions(*minimum, *current) > 0;
    if (compareVersions(*version, *current) <= 0 && !mandatory) {
        return std::nullopt;
    }
    UpdateInfo info;
    info.version = cleanVersion(tag);
    const QString page = release.value(QStringLiteral("html_url")).toString();
    info.htmlUrl = page.isEmpty() ? downloadPage : page;
    info.mandatory = mandatory;
    info.downloadPage = downloadPage;
    const QJsonValue assets = release.value(QStringLiteral("assets"));
    for (const QJsonValue& item : assets.toArray()) {
        if (!item.isObject()) {
            continue;
        }
        const QJsonObject asset = item.toObject();
        const QString name = textOf(asset.value(QStringLiteral("name")));
        // The presence of "browser_download_url" decides, not its content: if it is there but
        // empty, "url" is not used instead and the asset is skipped.
        const QJsonValue link = asset.contains(QStringLiteral("browser_download_url"))
                                    ? asset.value(QStringLiteral("browser_download_url"))
                                    : asset.value(QStringLiteral("url"));
        const QString url = textOf(link);
        if (name.isEmpty() || !url.startsWith(QStringLiteral("https://"))) {
            continue;
        }
        info.assets.insert(name, url);
        const QString digest = digestOf(asset);
        // An asset without a usable digest stays on offer and merely has no entry in `digests`.
        if (!digest.isEmpty()) {
            info.digests.insert(name, digest);
        }
    }
    return info;
}

} // namespace mirvalo
