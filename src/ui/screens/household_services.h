#pragma once

#include "household/tavrin_probe.h"
#include "platform/clock.h"
#include "platform/timing.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqml.h>
#include <functional>
#include <memory>

namespace mirvalo {

class MirvaloApi;

// What the household screen works with, made once by the composition root: the service client,
// the probe of the local network, the clock and the periods, and the ways out (links, clipboard).
class HouseholdServices : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the composition root")
public:
    // Hands a link to the system (browser or Telegram); false when nothing took it.
    using LinkOpener = std::function<bool(const QString& link)>;
    // Hands a device's own page (plain http on the local network) to the browser.
    using PageOpener = std::function<bool(const QUrl& page)>;

    // Without `openPage`, device pages go through `openLink` too.
    HouseholdServices(MirvaloApi& api, std::unique_ptr<TavrinProbe> probe, Clock& clock, const Timing& timing,
                      LinkOpener openLink, PageOpener openPage = {}, QObject* parent = nullptr);
    ~HouseholdServices() override;

    MirvaloApi& api;
    TavrinProbe& probe() { return *_probe; }
    Clock& clock;
    const Timing& timing;

    // The service's support chat in Telegram; "Ask about Tavrin" opens it with a first message.
    QString supportChat = QStringLiteral("https://t.me/Mirvalo_support");
    // Puts text on the clipboard; the system's by default.
    std::function<void(const QString& text)> copy;

    bool open(const QString& link) const;
    // The local cabinet of a device on this network: plain http to a private, link-local or loopback
    // IPv4 address or a bare host name, nothing else (no user info, query or fragment).
    bool openDevicePage(const QUrl& page) const;
    static bool isDevicePage(const QUrl& page);

private:
    std::unique_ptr<TavrinProbe> _probe;
    LinkOpener _openLink;
    PageOpener _openPage;
};

} // namespace mirvalo
