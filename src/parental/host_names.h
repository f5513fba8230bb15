#pragma once

#include <QString>
#include <QStringList>
#include <string>

namespace mirvalo {

// Host names as users type them (schemes, paths, ports, capitals, wildcards, national scripts)
// cleaned to bare ASCII host names, invalid ones dropped, each once. A name in a national script
// becomes its "xn--" form, which is what name lookups carry.
QStringList normalizeHosts(const QStringList& entries);

// The bare host name of one entry; empty when nothing valid is left.
QString normalizeHost(const QString& entry);
// The same appended to `out`, with no allocation of its own for an ASCII entry (hundreds of
// thousands per connect); false, and `out` unchanged, when nothing valid is left.
bool appendHost(const QString& entry, std::string& out);

// A pasted or typed list of sites split at every run of blanks, line breaks, commas and
// semicolons; the parts in the order typed, repeats kept.
QStringList splitHostList(QStringView text);

} // namespace mirvalo
