#include "i18n/mstrings.h"

#include "i18n/string_table.h"

#include <QHash>
#include <optional>

namespace mirvalo {

namespace {

struct Maps {
    QHash<QString, QString> ru;
    QHash<QString, QString> en;
};

// The two maps, built once from the constant table.
const Maps& maps() {
    static const Maps built = [] {
        Maps m;
        const auto rows = stringTable();
        m.ru.reserve(qsizetype(rows.size()));
        m.en.reserve(qsizetype(rows.size()));
        for (const StringRow& row : rows) {
            const QString key = QString::fromUtf8(row.key);
            m.ru.insert(key, QString::fromUtf8(row.ru));
            m.en.insert(key, QString::fromUtf8(row.en));
        }
        return m;
    }();
    return built;
}

// The language in force; the language controller publishes it here, like a default locale.
bool gEnglish = false;

std::optional<QString> lookup(const QString& key) {
    const Maps& m = maps();
    const QHash<QString, QString>& active = gEnglish ? m.en : m.ru;
    if (const auto it = active.constFind(key); it != active.constEnd()) {
        return *it;
    }
    if (const auto it = m.ru.constFind(key); it != m.ru.constEnd()) {
        return *it;
    }
    return std::nullopt;
}

} // namespace

QString mt(const QString& key, const MtParams& params) {
    QString text = lookup(key).value_or(key);
    for (const auto& [name, value] : params) {
        text.replace(QLatin1Char('{') + name + QLatin1Char('}'), value);
    }
    return text;
}

QString mCountry(const QString& code, const QString& fallback) {
    return lookup(QStringLiteral("country.") + code.toLower()).value_or(fallback);
}

void setActiveLanguageCode(const QString& code) {
    gEnglish = code == QLatin1String("en");
}

QString activeLanguageCode() {
    return gEnglish ? QStringLiteral("en") : QStringLiteral("ru");
}

} // namespace mirvalo
