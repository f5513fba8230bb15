// mirvalo-demo: the unchanged client in the demo world, everything on this machine with a settings
// profile of its own. The product's start-up runs as it is; the demo plugs in the world's seams.
#include "app/client_start.h"
#include "app/startup_probe.h"
#include "auth/session_store.h"
#include "demo/client/demo_options.h"
#include "demo/demo_world.h"
#include "demo/demo_world_link.h"
#include "mcore/mcore_adapter_state.h"
#include "platform/memory_secret_store.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <memory>

using namespace mirvalo;

namespace {

// Qt builds this location from the organisation and application names in force at the time of the
// call, so calling it before they are set can give a different folder.
QString demoSettingsFile() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
           QStringLiteral("/demo/settings.ini");
}

// What outlives the window that uses it: the world and the demo account's session.
struct DemoRun {
    std::unique_ptr<DemoWorld> world;
    // Stays null unless --signed-in is given. The client's options then hold a plain pointer to
    // it, so it must live as long as they are used.
    std::unique_ptr<MemorySecretStore> secrets;
};

// The demo's own options and how it prepares the client's seams.
class DemoStart {
public:
    // Both callbacks capture this, so the DemoStart object has to outlive the hook and whatever
    // copies of it are made.
    StartHook hook() {
        StartHook hook;
        // The profile option is left out because the product defines it itself, and
        // QCommandLineParser refuses a second option of the same name.
        hook.options = {signedIn, controlled, coreDelay, household, update, outsideWorld, dnsLeak};
        hook.instancePlace = [this](const QCommandLineParser& parser) { return place(parser); };
        hook.prepare = [this](const QCommandLineParser& parser, AppContext::Options& options) {
            return prepare(parser, options);
        };
        return hook;
    }

private:
    // Both place() and prepare() take the path from here, so the lock's folder and the world's
    // options belong to the same profile.
    QString settingsFile(const QCommandLineParser& parser) const {
        return parser.isSet(profile) ? parser.value(profile) : demoSettingsFile();
    }

    // The demo's lock and channel live in its simulated machine's folder.
    InstancePlace place(const QCommandLineParser& parser) const {
        InstancePlace place;
        place.folder = demoMachineFolder(settingsFile(parser));
        // The absolute path makes the key independent of the working directory: "x.ini" given in
        // /tmp and "/tmp/x.ini" both become "demo:/tmp/x.ini". The prefix sets it apart from a key
        // that is the bare path.
        place.profileKey = QStringLiteral("demo:") + QFileInfo(settingsFile(parser)).absoluteFilePath();
        return place;
    }

    StartHook::Prepared prepare(const QCommandLineParser& parser, AppContext::Options& options) const;

    // The product's own option, read here under its name: the demo's profile instead of its default.
    const QCommandLineOption profile{QStringLiteral("profile"), QString(), QStringLiteral("file")};
    const QCommandLineOption signedIn{QStringLiteral("signed-in"),
                                      QStringLiteral("Start signed in to the demo account.")};
    const QCommandLineOption controlled{
        QStringLiteral("controlled"),
        QStringLiteral("This computer is under parental control, closed by its schedule now.")};
    const QCommandLineOption coreDelay{
        QStringLiteral("core-delay"),
        QStringLiteral("The stand-in core takes this many milliseconds over each start and stop."),
        QStringLiteral("ms")};
    const QCommandLineOption household{
        QStringLiteral("household"),
        QStringLiteral("How the demo's Tavrin is found: mdns (default), sweep, old or none."),
        QStringLiteral("mode"), QStringLiteral("mdns")};
    const QCommandLineOption update{
        QStringLiteral("update"),
        QStringLiteral("The release feed offers an optional, mandatory or broken (signed by another "
                       "publisher) update, or none."),
        QStringLiteral("optional|mandatory|broken|none")};
    const QCommandLineOption dnsLeak{
        QStringLiteral("dns-leak"),
        QStringLiteral("The tunnel's adapter keeps no DNS server: the connection check shows the leak.")};
    const QCommandLineOption outsideWorld{
        QStringLiteral("demo-world"),
        QStringLiteral("The demo world's service, probes and household run in another process "
                       "(demo_world_server), which described them in this file; the simulated machine and "
                       "the core stay here."),
        QStringLiteral("file")};
};

// Checks the option values first, so a wrong one ends the start before a world exists or a port is
// opened. Then it builds the world, replaces the client's options with the demo's and applies the
// switches to the world. A failure returns 1 and no run; success returns no code and the run that
// keeps the world alive.
StartHook::Prepared DemoStart::prepare(const QCommandLineParser& parser, AppContext::Options& options) const {
    const auto fail = [] { return StartHook::Prepared{1, nullptr}; };
    std::optional<int> coreDelayMs;
    if (!readMs(parser, coreDelay, coreDelayMs)) {
        qCritical("--core-delay takes a number of milliseconds");
        return fail();
    }
    const std::optional<DemoHousehold::Mode> householdMode =
        DemoHousehold::modeFromName(parser.value(household));
    if (!householdMode) {
        qCritical("--household takes mdns, sweep, old or none");
        return fail();
    }
    // Unlike --household, this option has no default value, so its absence is spelled out as
    // "none" here.
    const std::optional<DemoReleases::Mode> updateMode =
        DemoReleases::modeFrom(parser.isSet(update) ? parser.value(update) : QStringLiteral("none"));
    if (!updateMode) {
        qCritical("--update takes optional, mandatory, broken or none");
        return fail();
    }

    std::optional<DemoWorldLink> link;
    if (parser.isSet(outsideWorld)) {
        // isSet() is false for an option left at its default, so the "mdns" default of --household
        // does not trigger this refusal; only an option typed by the user does.
        if (parser.isSet(controlled) || parser.isSet(update) || parser.isSet(household)) {
            qCritical("with --demo-world, --controlled, --update and --household are the demo world's own "
                      "options");
            return fail();
        }
        QString why;
        link = DemoWorldLink::readFile(parser.value(outsideWorld), &why);
        if (!link) {
            qCritical("demo: %s is not a demo world's description (%s)",
                      qPrintable(parser.value(outsideWorld)), qPrintable(why));
            return fail();
        }
        // With a linked world no session is opened in this process, so the token has to come from
        // the description file.
        if (parser.isSet(signedIn) && link->sessionToken.isEmpty()) {
            qCritical(
                "demo: --signed-in needs a demo world that opened a session (demo_world_server --signed-in)");
            return fail();
        }
    }

    auto run = std::make_shared<DemoRun>();
    run->world = std::make_unique<DemoWorld>(QStringLiteral("mcore"), *householdMode);
    DemoWorld& world = *run->world;
    // With a link the local service and household are not started, but the world object is still
    // needed: its host is the simulated machine used below.
    if (!link && !world.start()) {
        qCritical("demo: the local service or the household could not open a port on loopback");
        return fail();
    }
    // This assignment replaces the options as a whole, so anything set on them earlier would be
    // lost. The machine file's folder is read from the result, and the secrets are set later for
    // the same reason.
    options = demoOptions(world, settingsFile(parser), link ? *link : world.link());
    // The simulated machine outlives the demo's process, as a real one does: a demo ended by
    // kill -9 while connected is found as it was left at the next start.
    const QString machineFile = QDir(options.protectedDir).filePath(QStringLiteral("windows-host.json"));
    // A returned text is the reason the saved state could not be used; it is only a warning, and
    // the start goes on.
    if (const std::optional<QString> why = world.host.keepStateIn(machineFile)) {
        qWarning("demo: the simulated machine starts afresh (%s)", qPrintable(*why));
    }
    if (coreDelayMs && !setStandinDelay(*coreDelayMs)) {
        qCritical("demo: the stand-in core library was not found");
        return fail();
    }
    // With a link these service settings are at their off values, not controlled and "none",
    // because the check above refused both options.
    world.service.setControlled(parser.isSet(controlled));
    world.host.tunnelDnsLeaks = parser.isSet(dnsLeak);
    world.service.releases.setMode(*updateMode);
    if (parser.isSet(signedIn)) {
        run->secrets = std::make_unique<MemorySecretStore>();
        // Stored under the key that SessionStore::token() reads, so the client finds a session as
        // if it had signed in before.
        run->secrets->put(SessionStore::kTokenKey, link ? link->sessionToken : world.service.openSession());
        options.secrets = run->secrets.get();
    }
    if (link) {
        qInfo("demo: the demo world's service is on %s, in another process",
              qPrintable(link->endpoints.apiBases[0]));
    } else {
        qInfo("demo: service on %s; sign in as %s; letters at %s/mailbox", qPrintable(world.service.origin()),
              qPrintable(DemoService::kEmail), qPrintable(world.service.origin()));
    }
    // The caller must hold the run for as long as the client uses the options: when the last
    // reference goes, the world and the secrets are destroyed.
    return {std::nullopt, run};
}

} // namespace

int main(int argc, char* argv[]) {
    DemoStart demo;
    // demo is a local of main, so it outlives this call and the callbacks that point to it stay
    // valid throughout.
    return runClient(argc, argv, demo.hook());
}
