#pragma once

#include <QString>
#include <optional>

namespace mirvalo {

// What a development core reports about itself for the simulated Windows host: whether the proxy
// runs and which adapter, if any, it has brought up. Only the stand-in library and the in-process
// fake have it; the product's core does not.
struct McoreAdapterState {
    bool running = false;
    std::optional<QString> assetDir;
    bool tunUp = false;
    QString tunName; // "Mirvalo" for "tun://Mirvalo"
    QString proxy;   // "socks5://127.0.0.1:10808"
    int mtu = 0;
    qint64 generation = 0; // adapters brought up so far; a new adapter has a new number

    // Reads the stand-in's state JSON (see core-standin/standin_core.h); none when it is not that.
    static std::optional<McoreAdapterState> fromJson(const QByteArray& json);
};

// Reads the state of the stand-in library `libraryName` (loaded by bare name, the same instance the
// engine's McoreFfi uses) through its extra export MStandinState. None when the library or the
// export is missing, or the answer cannot be read.
std::optional<McoreAdapterState> readStandinState(const QString& libraryName = QStringLiteral("mcore"));

// Makes the stand-in library's start, stop and adapter calls take `ms` milliseconds each (its extra
// export MStandinSetDelay). False when the library or the export is missing.
bool setStandinDelay(int ms, const QString& libraryName = QStringLiteral("mcore"));

// Puts the stand-in library back in the state of a freshly loaded one, as when the process that
// used it ended (its extra export MStandinReset). False when the library or the export is missing.
bool resetStandin(const QString& libraryName = QStringLiteral("mcore"));

} // namespace mirvalo
