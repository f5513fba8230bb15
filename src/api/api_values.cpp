/*
 * Converts loose service values into the client's own forms: timestamps into local date-times and
 * any JSON value into text. _nonEmpty builds on jsonText and adds the rule that null, missing and
 * blank all count as none.
 */
#include "api/api_values.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace mirvalo {

std::optional<QDateTime> parseServerTime(const QString& text) {
    // Matches a zone at the very end: "Z", "+03:00" or "+0300".
    static const QRegularExpression kZone(QStringLiteral("(Z|[+-]\\d{2}:?\\d{2})\\z"));
    QString t = text.trimmed();
    if (t.isEmpty()) {
        return std::nullopt;
    }
    if (!kZone.match(t).hasMatch()) {
        // Without a zone Qt would take the text as local time.
        t.append(QLatin1Char('Z'));
    }
    QDateTime parsed = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (!parsed.isValid()) {
        parsed = QDateTime::fromString(t, Qt::ISODate);
    }
    if (!parsed.isValid()) {
        return std::nullopt;
    }
    return parsed.toLocalTime();
}

QString jsonText(const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double: {
        const double d = value.toDouble();
        // Whole numbers are printed as integers, so 1000000 does not turn into "1e+06". Others get
        // 17 significant digits, enough to read the same double back.
        if (d == double(qint64(d))) {
            return QString::number(qint64(d));
        }
        return QString::number(d, 'g', 17);
    }
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Undefined:
        break;
    }
    return {};
}

std::optional<QString> _nonEmpty(const QJsonValue& value) {
    // Tested before the conversion, because jsonText would turn null into the text "null", which
    // is not empty.
    if (value.isNull() || value.isUndefined()) {
        return std::nullopt;
    }
    const QString text = jsonText(value).trimmed();
    if (text.isEmpty()) {
        return std::nullopt;
    }
    return text;
}

} // namespace mirvalo
