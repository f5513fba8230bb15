#pragma once

#include <QDateTime>
#include <QString>

namespace mirvalo {

// Day and month, then hour and minute, each two digits, in local time: "05.03, 14:30".
QString diagUntilText(const QDateTime& time);

} // namespace mirvalo
