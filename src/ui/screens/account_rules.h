#pragma once

#include "parental/parental_schedule.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace mirvalo {

// The account screen's pure wording rules, in the current language.

// "dd.MM.yyyy" of a "yyyy-MM-dd…" date; "—" when missing or shorter.
QString shownDate(const std::optional<QString>& text);
QString platformName(const std::optional<QString>& platform);
// "just now", "5 min ago", … of a last-seen time at `now`; unknown when it does not read as a time.
QString seenText(const std::optional<QString>& lastSeen, const QDateTime& now);
// "07:30–21:00", or "no time limit" without a window.
QString parentalWindowText(const std::optional<ParentalWindow>& window);
// A key shorter than this is not shown nor copied.
inline constexpr int kShownKeyLength = 8;
// The first 8 characters and "…", or "—" when the key is missing or shorter.
QString keyShown(const std::optional<QString>& key);

} // namespace mirvalo
