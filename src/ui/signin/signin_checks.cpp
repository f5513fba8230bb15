/*
 * Checks the shape of typed addresses and codes before a service call is spent on them.
 */
#include "ui/signin/signin_checks.h"

#include "platform/whole_number.h"

#include <QRegularExpression>

namespace mirvalo {

bool emailOk(const QString& email) {
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[^@\\s]+@[^@\\s]+\\.[^@\\s]+")),
        QRegularExpression::UseUnicodePropertiesOption);
    return pattern.match(email.trimmed()).hasMatch();
}

bool codeOk(const QString& code) {
    const QString trimmed = code.trimmed();
    return trimmed.size() == 6 && wholeNumber(trimmed).has_value();
}

} // namespace mirvalo
