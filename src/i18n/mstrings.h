#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <optional>

namespace mirvalo {

// The language choice. The value's name is what the settings store holds.
enum class MLang { system, ru, en };

// "system", "ru" or "en".
QString mLangName(MLang lang);
// The choice a stored name stands for; anything unrecognised is none.
std::optional<MLang> mLangFromName(const QString& name);

// Placeholder values in the order they are substituted.
using MtParams = QList<QPair<QString, QString>>;

// The text of `key` in the language in force, placeholders filled. A key in neither map returns
// itself; a placeholder without a value keeps its braces.
QString mt(const QString& key, const MtParams& params = {});

// The country name for a server code ("de", "RU3", "auto"), or `fallback` when the table has none.
QString mCountry(const QString& code, const QString& fallback);
// The table's name of a country that a device names by code or in English ("nl", "Netherlands");
// `name` as it stands when the table has no such country.
QString mCountryNamed(const QString& name);
// The same name in the form that follows "through" ("через Германию" in Russian); `fallback` as is.
QString mCountryVia(const QString& code, const QString& fallback);

// Russian plural classes of a count: 1, 21, 101 → one; 2–4, 22–24 → few; 0, 5–20, 111 → many.
enum class RuPlural { one, few, many };
RuPlural ruPlural(qint64 n);

// A count with the key that fits it, the number in {n}. English takes `oneKey` when |n| is 1 and
// `manyKey` otherwise; Russian picks by ruPlural.
QString mCount(qint64 n, const QString& oneKey, const QString& fewKey, const QString& manyKey);

// "5 days" / "5 дней".
QString mDays(qint64 n);

// "Also signed in on 3 other devices": English singular only for exactly 1; Russian "one" when the
// number ends in 1 but not in 11.
QString mOtherSignIns(qint64 n);

// The language in force for every lookup: "ru" or "en". The language controller publishes it here,
// like a default locale; until it has loaded, texts are Russian.
void setActiveLanguageCode(const QString& code);
QString activeLanguageCode();

} // namespace mirvalo
