#include "ui/signin/signin_checks.h"

#include <QRegularExpression>

namespace mirvalo {

bool emailOk(const QString& email) {
    static const QRegularExpression pattern(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    return pattern.match(email.trimmed()).hasMatch();
}

bool codeOk(const QString& code) {
    const QString trimmed = code.trimmed();
    bool number = false;
    trimmed.toLongLong(&number);
    return trimmed.size() == 6 && number;
}

} // namespace mirvalo
