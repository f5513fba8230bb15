#include "demo/client/demo_options.h"

#include "demo/demo_world.h"

#include <QDir>
#include <QFileInfo>

namespace mirvalo {

QString demoMachineFolder(const QString& settingsFile) {
    return QFileInfo(settingsFile).dir().filePath(QStringLiteral("machine"));
}

AppContext::Options demoOptions(DemoWorld& world, QString settingsFile) {
    return demoOptions(world, std::move(settingsFile), world.link());
}

AppContext::Options demoOptions(DemoWorld& world, QString settingsFile, const DemoWorldLink& link) {
    AppContext::Options options;
    options.settingsFile = std::move(settingsFile);
    // The demo never touches the user's own keychain or network.
    options.memorySecrets = true;
    options.endpoints = link.endpoints;
    options.commands = &world.host;
    // The development stand-in, found on the library path that scripts/demo and the tests set.
    options.coreLibrary = world.coreLibrary;
    // The simulated machine's own protected folder, beside the profile: the recovery journal
    // belongs to that machine.
    options.protectedDir = demoMachineFolder(options.settingsFile);
    QDir().mkpath(options.protectedDir);
    options.interfaces = &world.interfaces;
    options.signInBotLink = link.botPage;
    options.paymentLinks = PaymentLinks{link.paymentPages[0], link.paymentPages[1], link.paymentPages[2]};
    return options;
}

} // namespace mirvalo
