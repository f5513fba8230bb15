#pragma once

#include <QByteArray>
#include <QString>

namespace mirvalo {

// Console tools (whoami, schtasks) write the OEM code page into pipes, not the ANSI one: on a Russian
// Windows that is 866, and decoding it as 1251 turns a Cyrillic account name into other letters.
// On Windows this asks the system; elsewhere, where no such tools run, it stands in with 866.
QString decodeOem(const QByteArray& bytes);

// Code page 866 both ways; characters it lacks become '?'. The simulated host writes with it.
QString fromCp866(const QByteArray& bytes);
QByteArray toCp866(const QString& text);

} // namespace mirvalo
