// The demo world's service, exit probes, household and release feed in a process of their own, so
// that a benchmark of `mirvalo-demo` counts the client's work only. The client keeps the
// simulated machine and the stand-in core (its seams) and reaches this process over loopback:
//
//   demo_world_server --link FILE --machine MACHINE [--signed-in] [--controlled]
//                     [--update optional|mandatory|broken|none] [--household mdns|sweep|old|none]
//   mirvalo-demo --demo-world FILE [--signed-in] --profile PROFILE
//
// MACHINE is the client's simulated machine (windows-host.json in the "machine" folder beside
// PROFILE): the exit probes answer with the address that machine shows the outside world. Once FILE
// is written, one line "demo-world FILE <service> <probes>" goes to standard output. Runs until ended.
#include "demo/demo_world.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

using namespace mirvalo;

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption link(QStringLiteral("link"), QStringLiteral("Describe the world in this file."),
                                  QStringLiteral("file"));
    const QCommandLineOption machine(QStringLiteral("machine"),
                                     QStringLiteral("The client's simulated machine, for the exit probes."),
                                     QStringLiteral("file"));
    const QCommandLineOption signedIn(QStringLiteral("signed-in"),
                                      QStringLiteral("Open a session of the demo account for the client."));
    const QCommandLineOption controlled(QStringLiteral("controlled"),
                                        QStringLiteral("The client's computer is under parental control."));
    const QCommandLineOption update(QStringLiteral("update"), QStringLiteral("What the release feed offers."),
                                    QStringLiteral("optional|mandatory|broken|none"), QStringLiteral("none"));
    const QCommandLineOption household(QStringLiteral("household"),
                                       QStringLiteral("How the Tavrin is found."),
                                       QStringLiteral("mdns|sweep|old|none"), QStringLiteral("mdns"));
    parser.addOptions({link, machine, signedIn, controlled, update, household});
    parser.process(app);
    if (!parser.isSet(link) || !parser.isSet(machine)) {
        std::fputs("demo_world_server: --link and --machine are needed\n", stderr);
        return 2;
    }
    const std::optional<DemoHousehold::Mode> householdMode =
        DemoHousehold::modeFromName(parser.value(household));
    const std::optional<DemoReleases::Mode> updateMode = DemoReleases::modeFrom(parser.value(update));
    if (!householdMode || !updateMode) {
        std::fputs("demo_world_server: --household or --update has a value it does not know\n", stderr);
        return 2;
    }

    DemoWorld world(QStringLiteral("mcore"), *householdMode);
    world.answerProbesFor(parser.value(machine));
    if (!world.start()) {
        std::fputs("demo_world_server: a port on loopback could not be opened\n", stderr);
        return 1;
    }
    world.service.setControlled(parser.isSet(controlled));
    world.service.releases.setMode(*updateMode);
    DemoWorldLink description = world.link();
    if (parser.isSet(signedIn)) {
        description.sessionToken = world.service.openSession();
    }
    if (!description.writeFile(parser.value(link))) {
        std::fprintf(stderr, "demo_world_server: %s could not be written\n", qPrintable(parser.value(link)));
        return 1;
    }
    std::printf("demo-world %s %s %s\n", qPrintable(parser.value(link)), qPrintable(world.service.origin()),
                qPrintable(world.probe.origin()));
    std::fflush(stdout);
    return QCoreApplication::exec();
}
