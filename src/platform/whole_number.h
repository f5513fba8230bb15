#pragma once

#include <QStringView>
#include <optional>

namespace mirvalo {

// The integer that a whole text spells: an optional sign and ASCII digits with nothing around them
// (no blank, line end or NUL); none for anything else or a number out of range. Qt's own
// conversions skip blanks and stop at a NUL, so "4\0" 2 would read as 4.
std::optional<qint64> wholeNumber(QStringView text);

} // namespace mirvalo
