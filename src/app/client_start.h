#pragma once

// The client's start-up order, shared by the product's `main` and by programs that run the same
// client in another world (the demo): they plug in through one hook, never the other way round.

#include "app/app_context.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace mirvalo {

// Where one client per account and settings profile holds its lock and channel.
struct InstancePlace {
    // A folder only administrators can create things in; empty: none could be found (`why` says).
    QString folder;
    QString why;
    // What tells this profile from others (an absolute path, or empty for the user's own).
    QString profileKey;
};

// What another world changes in the product's start-up. Each part may be empty.
struct StartHook {
    // Options of its own, beside the product's.
    QList<QCommandLineOption> options;
    // Instead of the product's place (the --profile file, the system's protected folder).
    std::function<InstancePlace(const QCommandLineParser&)> instancePlace;
    // What `prepare` gives: an exit code ends the start with it; `keep` lives until the window has gone.
    struct Prepared {
        std::optional<int> exitCode;
        std::shared_ptr<void> keep;
    };
    // Once the application is made and the options are read, before the composition root: sets the
    // platform's seams and the settings profile in `options`.
    std::function<Prepared(const QCommandLineParser&, AppContext::Options& options)> prepare;
};

// Runs the client from the command line to the end of its event loop; the process's exit code.
int runClient(int argc, char* argv[], const StartHook& hook = {});

} // namespace mirvalo
