#pragma once

#include <QString>

namespace mirvalo {

// One at-sign, no blanks, at least one point after the at-sign; blanks around are ignored.
bool emailOk(const QString& email);
// Six characters that read as a whole number; blanks around are ignored.
bool codeOk(const QString& code);

} // namespace mirvalo
