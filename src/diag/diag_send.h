#pragma once

#include <QCoroTask>
#include <QStringList>

namespace mirvalo {

class DiagLog;

// Sends the journal on demand: a marker line straight through the journal's uploader, the extension
// lines in batches of 400 (none on this platform), then whatever the buffer holds. Gives false when
// there is no uploader, another send runs, or the marker or a batch is refused.
QCoro::Task<bool> sendDiagNow(DiagLog* log, QStringList extensionLines = {});

} // namespace mirvalo
