#include "diag/diag_log.h"

namespace mirvalo {

DiagLog::DiagLog(Platform platform, QObject* parent)
    : QObject(parent)
    , _platform(platform) {}

void DiagLog::add(const QString& /*text*/, bool /*urgent*/) {}

} // namespace mirvalo
