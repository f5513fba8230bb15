/*
 * Chooses a flag through a chain of checks in which the earliest hit wins: the access flag, the
 * short code, an automatic title, English fragments, then Russian stems. Titles are lower-cased
 * and searched for substrings, so table entries must be lower-case too. A title that matches
 * nothing yields "auto".
 */
#include "theme/flag_code.h"

#include <array>
#include <utility>

namespace mirvalo {

namespace {

// English title fragments; the first listed fragment found decides, anything else here is Russia.
constexpr std::array<std::pair<const char*, const char*>, 4> kEnglish{{
    {"netherl", "nl"},
    {"german", "de"},
    {"austria", "at"},
    {"switzerl", "ch"},
}};
// These only decide when no fragment of kEnglish is found: a title with both "Germany" and
// "Moscow" gives "de".
constexpr const char* kEnglishRussia[] = {"moscow", "access to russia"};

// Russian stems in the order they are tried: "австрал" before "австр", "швейц" before "швец".
constexpr std::array<std::pair<const char*, const char*>, 27> kRussianStems{{
    {"нидерл", "nl"},  {"голланд", "nl"}, {"герман", "de"}, {"финл", "fi"},   {"швейц", "ch"},
    {"швец", "se"},    {"дан", "dk"},     {"норвег", "no"}, {"турц", "tr"},   {"казах", "kz"},
    {"австрал", "au"}, {"австр", "at"},   {"франц", "fr"},  {"итал", "it"},   {"испан", "es"},
    {"польш", "pl"},   {"чех", "cz"},     {"литв", "lt"},   {"латв", "lv"},   {"эстон", "ee"},
    {"британ", "gb"},  {"англи", "gb"},   {"сша", "us"},    {"америк", "us"}, {"росс", "ru"},
    {"рф", "ru"},      {"москв", "ru"},
}};

} // namespace

QString mFlagCode(const QString& title, const QString& code, bool russiaAccess) {
    if (russiaAccess) {
        return QStringLiteral("ru");
    }
    const QString c = code.toLower();
    if (!c.isEmpty()) {
        if (c == QLatin1String("auto")) {
            return c;
        }
        // "ru3" and "ru4" have three characters and would otherwise fall through to the title.
        if (c == QLatin1String("ru3") || c == QLatin1String("ru4") || c == QLatin1String("ru")) {
            return QStringLiteral("ru");
        }
        // Any other two-character code is returned without a lookup. Other lengths, such as "de1",
        // leave the decision to the title.
        if (c.size() == 2) {
            return c;
        }
    }
    const QString t = title.toLower();
    // The Russian word may stand anywhere in the title, whereas "auto" must be the whole title.
    if (t.contains(QStringLiteral("авто")) || t == QLatin1String("auto")) {
        return QStringLiteral("auto");
    }
    bool english = false;
    for (const auto& [fragment, flag] : kEnglish) {
        english = english || t.contains(QLatin1String(fragment));
    }
    for (const char* fragment : kEnglishRussia) {
        english = english || t.contains(QLatin1String(fragment));
    }
    if (english) {
        for (const auto& [fragment, flag] : kEnglish) {
            if (t.contains(QLatin1String(fragment))) {
                return QLatin1String(flag);
            }
        }
        // Reached when only a kEnglishRussia fragment matched.
        return QStringLiteral("ru");
    }
    for (const auto& [stem, flag] : kRussianStems) {
        // The stems are Cyrillic and need UTF-8 decoding; the English fragments are plain ASCII,
        // so Latin-1 serves there.
        if (t.contains(QString::fromUtf8(stem))) {
            return QLatin1String(flag);
        }
    }
    return QStringLiteral("auto");
}

} // namespace mirvalo
