// One start of a client as far as its single instance goes: instance_helper <folder> <key> [show|quiet|mute].
// The owner prints "owner" once it listens and "shown" for every show; "mute" owns the lock but never
// listens. A second start exits with the code the real client would. What it logs comes as "log: ...".
#include "winshell/single_instance.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        return 2;
    }
    const QString mode = args.value(3, QStringLiteral("show"));
    mirvalo::SingleInstance instance(args[1], args[2], [](const QString& line) {
        std::printf("log: %s\n", qPrintable(line));
        std::fflush(stdout);
    });
    if (!instance.tryOwn()) {
        return instance.notifyOwner(mode != QLatin1String("quiet"), std::chrono::milliseconds(2000));
    }
    if (mode != QLatin1String("mute") && !instance.listen()) {
        return 3;
    }
    instance.onShow = [] {
        std::puts("shown");
        std::fflush(stdout);
    };
    std::puts("owner");
    std::fflush(stdout);
    return QCoreApplication::exec();
}
