#pragma once

#include <QString>
#include <QStringList>

namespace mirvalo {

// A service row's second line: the first three domains, then " …" when there are more.
QString domainsLine(const QStringList& domains);

} // namespace mirvalo
