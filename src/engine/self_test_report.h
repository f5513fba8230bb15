#pragma once

#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>

namespace mirvalo {

// One line of the connection self-test: what was checked, what it is now, what it was before the
// tunnel, and the verdict by the watchdog's rules.
struct SelfTestLine {
    Q_GADGET
    Q_PROPERTY(Kind kind MEMBER kind)
    Q_PROPERTY(QString value MEMBER value)
    Q_PROPERTY(QString before MEMBER before)
    Q_PROPERTY(Verdict verdict MEMBER verdict)

public:
    enum class Kind {
        exitV4, // the public IPv4 seen now / before the tunnel
        exitV6, // the public IPv6 seen now / before the tunnel
        dns,    // the DNS servers of the tunnel's adapter / of the other adapters
        routes, // the routes the engine laid that are gone ("" when none) / those it laid
    };
    Q_ENUM(Kind)
    enum class Verdict {
        ok,
        leak,     // own traffic visible beside the tunnel (IPv6, DNS, the IPv6 block gone)
        noTunnel, // traffic does not enter the tunnel (IPv4 unchanged, the tunnel's routes gone)
        unknown,  // could not be checked
    };
    Q_ENUM(Verdict)

    Kind kind = Kind::exitV4;
    QString value;  // empty: none
    QString before; // empty: none
    Verdict verdict = Verdict::unknown;

    bool operator==(const SelfTestLine&) const = default;
};

struct SelfTestReport {
    Q_GADGET
    Q_PROPERTY(Outcome outcome MEMBER outcome)
    Q_PROPERTY(QList<mirvalo::SelfTestLine> lines MEMBER lines)
    Q_PROPERTY(QStringList dnsServers MEMBER dnsServers)
    Q_PROPERTY(bool routesIntact MEMBER routesIntact)
    Q_PROPERTY(QDateTime at MEMBER at)
    Q_PROPERTY(mirvalo::SelfTestLine::Verdict verdict READ verdict)

public:
    enum class Outcome {
        done,
        busy,         // a session is still being verified, or another check runs: nothing was done
        notConnected, // there is no tunnel to check
    };
    Q_ENUM(Outcome)

    Outcome outcome = Outcome::notConnected;
    QList<SelfTestLine> lines;
    QStringList dnsServers; // in force on the tunnel's adapter
    bool routesIntact = false;
    QDateTime at;

    // The worst verdict of the lines (a leak before no tunnel before unknown); `unknown` when not done.
    SelfTestLine::Verdict verdict() const;
    // The line of `kind`; none when the report has no such line.
    const SelfTestLine* line(SelfTestLine::Kind kind) const;
};

} // namespace mirvalo

Q_DECLARE_METATYPE(mirvalo::SelfTestLine)
Q_DECLARE_METATYPE(mirvalo::SelfTestReport)
