/*
 * Parses text into a signed 64-bit integer digit by digit, giving up at the first character or
 * step that does not fit.
 */
#include "platform/whole_number.h"

#include <limits>

namespace mirvalo {

std::optional<qint64> wholeNumber(QStringView text) {
    qsizetype at = 0;
    const bool negative = !text.isEmpty() && text[0] == u'-';
    if (!text.isEmpty() && (text[0] == u'-' || text[0] == u'+')) {
        at = 1;
    }
    // Empty text and a lone sign both end up here.
    if (at == text.size()) {
        return std::nullopt;
    }
    // Accumulated as a negative number: its range holds the smallest qint64 too.
    qint64 value = 0;
    for (; at < text.size(); ++at) {
        const char16_t u = text[at].unicode();
        if (u < u'0' || u > u'9') {
            return std::nullopt;
        }
        const int digit = int(u - u'0');
        // Tests before multiplying, since signed overflow is undefined. The division rounds
        // towards zero: after -922337203685477580 a digit 8 still fits, a 9 does not.
        if (value < (std::numeric_limits<qint64>::min() + digit) / 10) {
            return std::nullopt;
        }
        value = value * 10 - digit;
    }
    if (!negative) {
        // The smallest value has no positive counterpart, so 9223372036854775808 is refused
        // without its minus sign.
        if (value == std::numeric_limits<qint64>::min()) {
            return std::nullopt;
        }
        value = -value;
    }
    return value;
}

} // namespace mirvalo
