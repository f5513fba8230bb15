/*
 * Gathers an API, a clock, timing, a probe and callables for copying text and opening links or
 * pages, and decides which URLs count as a device's own page. openDevicePage() applies
 * isDevicePage() before anything is opened, then reports whether the opener succeeded.
 */
#include "ui/screens/household_services.h"

#include "platform/network_interfaces.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHostAddress>

namespace mirvalo {

HouseholdServices::HouseholdServices(MirvaloApi& api, std::unique_ptr<TavrinProbe> probe, Clock& clock,
                                     const Timing& timing, LinkOpener openLink, PageOpener openPage,
                                     QObject* parent)
    : QObject(parent)
    , api(api)
    , clock(clock)
    , timing(timing)
    , copy([](const QString& text) {
        if (QClipboard* clipboard = QGuiApplication::clipboard()) {
            clipboard->setText(text);
        }
    })
    , _probe(std::move(probe))
    , _openLink(std::move(openLink))
    , _openPage(std::move(openPage)) {}

HouseholdServices::~HouseholdServices() = default;

// Without an opener this returns false, the same as a failed opening.
bool HouseholdServices::open(const QString& link) const {
    return _openLink && _openLink(link);
}

bool HouseholdServices::isDevicePage(const QUrl& page) {
    // Only plain http without user info, query or fragment passes; a port or a path is not
    // restricted here.
    if (!page.isValid() || page.scheme() != QLatin1String("http") || !page.userInfo().isEmpty() ||
        page.hasQuery() || page.hasFragment()) {
        return false;
    }
    const QString host = page.host();
    QHostAddress address;
    // A literal address must be IPv4 and either loopback or in a searchable range, so IPv6
    // literals are refused. Anything that doesn't parse as an address is treated as a name below.
    if (address.setAddress(host)) {
        return address.protocol() == QAbstractSocket::IPv4Protocol &&
               (address.isLoopback() || HostNetworkInterfaces::searchable(address.toIPv4Address()));
    }
    // A name the user typed for the device, such as tavrin.lan, as the probe takes it.
    return TavrinProbe::hostOf(host) == host;
}

bool HouseholdServices::openDevicePage(const QUrl& page) const {
    if (!isDevicePage(page)) {
        qWarning("household: not a device page on the local network");
        return false;
    }
    // Without a page opener the URL goes to the general link opener as text.
    return _openPage ? _openPage(page) : open(page.toString());
}

} // namespace mirvalo
