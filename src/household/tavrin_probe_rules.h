#pragma once

#include <QString>
#include <QStringList>

namespace mirvalo {

// Each IPv4 address of `ipv4` with its last part replaced by 1, each once; anything else is skipped.
QStringList gatewayGuesses(const QStringList& ipv4);
// The first three parts of each IPv4 address of `ipv4`, each once; `fallbackPrefix` when none.
QStringList sweepPrefixes(const QStringList& ipv4, const QString& fallbackPrefix);

} // namespace mirvalo
