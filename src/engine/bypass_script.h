#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>

namespace mirvalo::bypass {

// The bypass set's netsh scripts run with administrator rights, and a netsh script can do far more
// than add routes (load a helper library, export Wi-Fi keys). So only the two line forms that the
// engine writes itself ever reach `netsh -f`:
//   interface ipv4 add route prefix=<prefix> interface=<index> nexthop=<gateway> metric=1 store=active
//   interface ipv4 delete route prefix=<prefix> interface=<index> store=active
// with an IPv4 prefix ("a.b.c.d/n"), a positive decimal interface index and an IPv4 next hop. Lines
// are separated by CR LF, with no line break after the last.
enum class ScriptKind { add, del };

// The set's files, in the folder only an administrator can write: the two scripts and the context key
// of the network it was laid in (gateway|index|routing mode).
inline const QString kAddFile = QStringLiteral("mirv_bypass_add.txt");
inline const QString kDelFile = QStringLiteral("mirv_bypass_del.txt");
inline const QString kCtxFile = QStringLiteral("mirv_bypass_ctx.txt");

// A dotted IPv4 address, each part a decimal number up to 255 without leading zeros.
bool isIpv4Address(QStringView text);
// Such an address, "/" and a prefix length from 0 to 32.
bool isIpv4Prefix(QStringView text);

QByteArray addScript(const QStringList& prefixes, int index, const QString& gateway);
QByteArray delScript(const QStringList& prefixes, int index);

// The number (from 1) of the first line that is not of `kind`'s form; none when every line is.
std::optional<int> foreignLine(const QByteArray& script, ScriptKind kind);

// Why the script at `path` must not run, or none when it may: a link, unreadable, larger than any set
// the engine writes, a line of another form, or (with `expected`) other bytes than the engine wrote.
std::optional<QString> refuseScript(const QString& path, ScriptKind kind,
                                    const std::optional<QByteArray>& expected = std::nullopt);

// Writes `bytes` whole at `path`. A link there is removed first and never written through.
std::optional<QString> writeWithoutLinks(const QString& path, const QByteArray& bytes);
// Removes what is at `path`; a link is removed itself, not what it points to.
void removeWithoutLinks(const QString& path);

// Writes both scripts and the context file of a set into `dir`, each whole and never through a link;
// why it failed otherwise. The context file is only a hint for the next run's sweep: its failure is
// ignored.
std::optional<QString> writeFiles(const QString& dir, const QStringList& prefixes, int index,
                                  const QString& gateway, const QString& mode);

} // namespace mirvalo::bypass
