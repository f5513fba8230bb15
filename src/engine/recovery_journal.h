#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace mirvalo {

// What the engine has installed in the machine's routing, or is about to install: written whole
// before each change and emptied by the normal teardown, so that the next start can undo what a run
// that ended without its teardown (a crash, a kill, a power cut) left behind. It names routes and a
// file only: no secret, no configuration.
struct RecoveryJournalRead;

struct RecoveryJournal {
    static constexpr int kVersion = 1;

    struct HostRoute {
        QString ip;
        QString gateway;
        friend bool operator==(const HostRoute&, const HostRoute&) = default;
    };
    std::optional<HostRoute> serverRoute; // the host route to the server through the physical gateway
    QStringList splitRoutes;              // "0.0.0.0", "128.0.0.0": the half-space routes via the tunnel
    int splitIfIndex = 0;                 // the adapter they were installed on
    bool v6Blocked = false;               // the two IPv6 block routes on interface 1
    bool tunAdapter = false;              // the core's adapter is up or coming up
    std::optional<QString> bypassDelFile; // the removal script of a bypass set in place

    bool empty() const;
    QByteArray toJson() const;

    // What a journal file holds (below).
    using Read = RecoveryJournalRead;
    static Read fromJson(const QByteArray& bytes);
};

// What a journal file holds. `journal` is none when the file is not one of ours at all (not JSON,
// truncated, empty, written by an older build); entries that do not have the shapes the engine
// installs are left out and named in `rejected`.
struct RecoveryJournalRead {
    std::optional<RecoveryJournal> journal;
    QString why; // why it could not be read
    QStringList rejected;
};

} // namespace mirvalo
