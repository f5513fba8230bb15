#pragma once

#include <QList>
#include <QPair>
#include <QString>

namespace mirvalo {

// The language choice. The value's name is what the settings store holds.
enum class MLang { system, ru, en };

// Placeholder values in the order they are substituted.
using MtParams = QList<QPair<QString, QString>>;

// The text of `key` in the language in force, placeholders filled. A key in neither map returns
// itself; a placeholder without a value keeps its braces.
QString mt(const QString& key, const MtParams& params = {});

// The country name for a server code ("de", "RU3", "auto"), or `fallback` when the table has none.
QString mCountry(const QString& code, const QString& fallback);

// The language in force for every lookup: "ru" or "en". The language controller sets it; until it
// has loaded, texts are Russian.
void setActiveLanguageCode(const QString& code);
QString activeLanguageCode();

} // namespace mirvalo
