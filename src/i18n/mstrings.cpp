#include "i18n/mstrings.h"

#include "i18n/string_table.h"

#include <QHash>
#include <cstdlib>

namespace mirvalo {

namespace {

struct Maps {
    QHash<QString, QString> ru;
    QHash<QString, QString> en;
    // By lower-case server code.
    QHash<QString, QString> ruVia;
};

// The two maps, built once from the constant table.
const Maps& maps() {
    // A function-local static is initialised once, even when threads race to the first lookup;
    // later calls only read it.
    static const Maps built = [] {
        Maps m;
        const auto rows = stringTable();
        m.ru.reserve(qsizetype(rows.size()));
        m.en.reserve(qsizetype(rows.size()));
        for (const StringRow& row : rows) {
            const QString key = QString::fromUtf8(row.key);
            // insert() replaces an earlier value, so a repeated key keeps the texts of its last
            // row.
            m.ru.insert(key, QString::fromUtf8(row.ru));
            m.en.insert(key, QString::fromUtf8(row.en));
        }
        for (const CountryCase& row : countryCases()) {
            m.ruVia.insert(QString::fromUtf8(row.code), QString::fromUtf8(row.ruVia));
        }
        return m;
    }();
    return built;
}

// The language in force, published by the language controller.
bool gEnglish = false;

std::optional<QString> lookup(const QString& key) {
    const Maps& m = maps();
    if (gEnglish) {
        if (const auto it = m.en.constFind(key); it != m.en.constEnd()) {
            return *it;
        }
    }
    if (const auto it = m.ru.constFind(key); it != m.ru.constEnd()) {
        return *it;
    }
    return std::nullopt;
}

} // namespace

QString mLangName(MLang lang) {
    switch (lang) {
    case MLang::ru:
        return QStringLiteral("ru");
    case MLang::en:
        return QStringLiteral("en");
    case MLang::system:
        break;
    }
    return QStringLiteral("system");
}

std::optional<MLang> mLangFromName(const QString& name) {
    for (const MLang lang : {MLang::system, MLang::ru, MLang::en}) {
        if (name == mLangName(lang)) {
            return lang;
        }
    }
    return std::nullopt;
}

QString mt(const QString& key, const MtParams& params) {
    QString text = lookup(key).value_or(key);
    for (const auto& [name, value] : params) {
        // Each pass scans the text as filled so far, so a value that holds a later placeholder is
        // expanded too: with a = "{b}" and then b = "5", "{a}" ends as "5".
        text.replace(QLatin1Char('{') + name + QLatin1Char('}'), value);
    }
    return text;
}

QString mCountry(const QString& code, const QString& fallback) {
    return lookup(QStringLiteral("country.") + code.toLower()).value_or(fallback);
}

QString mCountryNamed(const QString& name) {
    const QString wanted = name.trimmed();
    for (const StringRow& row : stringTable()) {
        const QString key = QString::fromUtf8(row.key);
        if (key.startsWith(QLatin1String("country.")) &&
            (wanted.compare(QString::fromUtf8(row.en), Qt::CaseInsensitive) == 0 ||
             wanted.compare(key.mid(8), Qt::CaseInsensitive) == 0)) {
            return mt(key);
        }
    }
    return name;
}

QString mCountryVia(const QString& code, const QString& fallback) {
    if (!gEnglish) {
        // A code without a row here falls through to the plain country name, and from there to the
        // fallback.
        if (const auto it = maps().ruVia.constFind(code.toLower()); it != maps().ruVia.constEnd()) {
            return *it;
        }
    }
    return mCountry(code, fallback);
}

RuPlural ruPlural(qint64 n) {
    // Negating in unsigned arithmetic keeps the lowest qint64 well defined, where -n would
    // overflow.
    const quint64 abs = n < 0 ? quint64(0) - quint64(n) : quint64(n);
    const quint64 lastTwo = abs % 100;
    // The teens are tested first because their last digit would mislead: 112 leaves 12 and is
    // many, while 22 goes on to last digit 2 and is few.
    if (lastTwo >= 11 && lastTwo <= 14) {
        return RuPlural::many;
    }
    const quint64 last = abs % 10;
    if (last == 1) {
        return RuPlural::one;
    }
    if (last >= 2 && last <= 4) {
        return RuPlural::few;
    }
    return RuPlural::many;
}

QString mCount(qint64 n, const QString& oneKey, const QString& fewKey, const QString& manyKey) {
    const MtParams params{{QStringLiteral("n"), QString::number(n)}};
    if (gEnglish) {
        return mt(n == 1 || n == -1 ? oneKey : manyKey, params);
    }
    switch (ruPlural(n)) {
    case RuPlural::one:
        return mt(oneKey, params);
    case RuPlural::few:
        return mt(fewKey, params);
    case RuPlural::many:
        break;
    }
    return mt(manyKey, params);
}

QString mDays(qint64 n) {
    return mCount(n, QStringLiteral("acct.days1"), QStringLiteral("acct.days2"),
                  QStringLiteral("acct.daysMany"));
}

QString mOtherSignIns(qint64 n) {
    // English compares with 1 alone, so -1 takes the plural key here, unlike in mCount().
    const bool one = gEnglish ? n == 1 : ruPlural(n) == RuPlural::one;
    return mt(one ? QStringLiteral("acct.loggedOther1") : QStringLiteral("acct.loggedOtherMany"),
              {{QStringLiteral("n"), QString::number(n)}});
}

void setActiveLanguageCode(const QString& code) {
    gEnglish = code == QLatin1String("en");
}

QString activeLanguageCode() {
    return gEnglish ? QStringLiteral("en") : QStringLiteral("ru");
}

} // namespace mirvalo
