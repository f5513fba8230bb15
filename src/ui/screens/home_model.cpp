/*
 * Turns the tunnel's live values and the chosen server into the texts, colour roles and rows of a
 * screen. The setters go through assign, which ignores an equal value and otherwise stores it,
 * emits inputsChanged and calls notifyShown. That one works out the outputs afresh, compares them
 * with the last set and signals the groups that differ. The getters cache nothing: they derive
 * their result from the inputs at the moment of the call.
 */
#include "ui/screens/home_model.h"

#include "engine/vpn_status.h"
#include "i18n/mstrings.h"
#include "ui/screens/home_rules.h"
#include "ui/screens/server_map.h"

#include <algorithm>

namespace mirvalo {

namespace {

constexpr int kConnected = static_cast<int>(VpnStatus::connected);

QVariantMap routeRow(const QString& labelKey, const QString& valueKey, const QString& role) {
    return {{QStringLiteral("label"), mt(labelKey)},
            {QStringLiteral("value"), mt(valueKey)},
            {QStringLiteral("role"), role}};
}

} // namespace

template <typename T> void HomeModel::assign(T& field, const T& value) {
    if (field == value) {
        return;
    }
    field = value;
    Q_EMIT inputsChanged();
    notifyShown();
}

HomeModel::Shown HomeModel::shown() const {
    // The order must follow the members of Shown: a swapped pair of the same type would still
    // compile and make the wrong group notify.
    return {statusText(), statusRole(), chipVisible(), chipText(), noTrafficCard(),
            ruWarning(),  flagCode(),   countryName(), routeRows()};
}

void HomeModel::notifyShown() {
    Shown now = shown();
    // The first change notifies every group: what the screen read before is not known here.
    const Shown was = _shown.value_or(Shown{});
    const bool first = !_shown;
    // Stored before the signals go out, so that a handler that sets another input is compared with
    // these values and not with the older ones.
    _shown = now;
    if (first || now.statusText != was.statusText || now.statusRole != was.statusRole) {
        Q_EMIT statusChanged();
    }
    if (first || now.chipVisible != was.chipVisible || now.chipText != was.chipText) {
        Q_EMIT chipChanged();
    }
    if (first || now.noTrafficCard != was.noTrafficCard || now.ruWarning != was.ruWarning) {
        Q_EMIT cardsChanged();
    }
    if (first || now.flagCode != was.flagCode || now.countryName != was.countryName) {
        Q_EMIT countryChanged();
    }
    if (first || now.routeRows != was.routeRows) {
        Q_EMIT routeRowsChanged();
    }
}

void HomeModel::setServer(const QVariantMap& server) {
    assign(_server, server);
}
void HomeModel::setStatus(int status) {
    assign(_status, status);
}
void HomeModel::setHealth(int health) {
    assign(_health, health);
}
void HomeModel::setPingMs(int ms) {
    assign(_pingMs, ms);
}
void HomeModel::setDownMbps(double mbps) {
    assign(_downMbps, mbps);
}
void HomeModel::setUpMbps(double mbps) {
    assign(_upMbps, mbps);
}
void HomeModel::setError(const QString& error) {
    assign(_error, error);
}
void HomeModel::setAllVpn(bool allVpn) {
    assign(_allVpn, allVpn);
}
void HomeModel::setParentalClosed(bool closed) {
    assign(_parentalClosed, closed);
}
// No text is built from _lang itself; its change makes notifyShown read the texts again. The new
// language must therefore be in force in mt before this call, or the comparison sees the old
// texts.
void HomeModel::setLang(const QString& lang) {
    assign(_lang, lang);
}

// Health counts only together with a connected status, so a value left from an earlier connection
// changes nothing in the other states.
bool HomeModel::connectedWith(int health) const {
    return _status == kConnected && _health == health;
}

QString HomeModel::statusText() const {
    switch (static_cast<VpnStatus>(_status)) {
    case VpnStatus::connecting:
        return mt(QStringLiteral("home.statusConnecting"));
    case VpnStatus::connected:
        // Health is asked before the schedule: a tunnel that is still verifying or has no traffic
        // says so even while the schedule is closed.
        if (connectedWith(int(TunnelHealth::verifying))) {
            return mt(QStringLiteral("home.statusVerifying"));
        }
        if (connectedWith(int(TunnelHealth::noTraffic))) {
            return mt(QStringLiteral("home.statusNoTraffic"));
        }
        // The tunnel is up but its rules block everything until the schedule opens.
        if (_parentalClosed) {
            return mt(QStringLiteral("home.statusParental"));
        }
        return mt(QStringLiteral("home.statusConnected"),
                  {{QStringLiteral("country"), statusCountry(serverFromMap(_server))}});
    case VpnStatus::disconnecting:
        return mt(QStringLiteral("home.statusDisconnecting"));
    case VpnStatus::error:
        return _error.isEmpty() ? mt(QStringLiteral("home.statusError")) : _error;
    case VpnStatus::disconnected:
        break;
    }
    // Also the answer for a status number that no case names.
    return mt(QStringLiteral("home.statusIdle"));
}

QString HomeModel::statusRole() const {
    if (_status == int(VpnStatus::error)) {
        return QStringLiteral("red");
    }
    // Mint covers the idle and changing states too; warn needs a connected tunnel without traffic.
    return connectedWith(int(TunnelHealth::noTraffic)) ? QStringLiteral("warn") : QStringLiteral("mint");
}

bool HomeModel::chipVisible() const {
    return _status == kConnected && _health != int(TunnelHealth::noTraffic);
}

QString HomeModel::chipText() const {
    // A ping below 1 means there is no figure to show, so the word for connected takes its place.
    // With ping 42, 12.34 down and 0 up the chip reads "42", its unit, then "↓12.3 ↑0.0" and its
    // unit: one positive rate is enough to show both.
    QString text = _pingMs < 1 ? mt(QStringLiteral("home.connected"))
                               : QString::number(_pingMs) + QLatin1Char(' ') + mt(QStringLiteral("home.ms"));
    if (_downMbps > 0 || _upMbps > 0) {
        text += QStringLiteral(" · ↓") + QString::number(_downMbps, 'f', 1) + QStringLiteral(" ↑") +
                QString::number(_upMbps, 'f', 1) + QLatin1Char(' ') + mt(QStringLiteral("home.mbps"));
    }
    return text;
}

bool HomeModel::noTrafficCard() const {
    return connectedWith(int(TunnelHealth::noTraffic));
}

bool HomeModel::ruWarning() const {
    return serverFromMap(_server).russiaAccess();
}

QString HomeModel::flagCode() const {
    return serverFlagCode(serverFromMap(_server));
}

QString HomeModel::countryName() const {
    return serverTitle(serverFromMap(_server));
}

QVariantList HomeModel::routeRows() const {
    const QString gold = QStringLiteral("gold");
    const QString green = QStringLiteral("green");
    // Sending everything through the VPN overrides the split, so the server's kind no longer
    // matters and one row is left.
    if (_allVpn) {
        return {routeRow(QStringLiteral("home.allTraffic"), QStringLiteral("home.viaVpn"), gold)};
    }
    // A server with Russian access turns the split round: Russian sites go through it and the rest
    // goes direct. Gold marks the tunnelled row, green the direct one.
    if (ruWarning()) {
        return {routeRow(QStringLiteral("home.ruSites"), QStringLiteral("home.viaRuServer"), gold),
                routeRow(QStringLiteral("home.otherInternet"), QStringLiteral("home.direct"), green)};
    }
    return {routeRow(QStringLiteral("home.ruSites"), QStringLiteral("home.direct"), green),
            routeRow(QStringLiteral("home.otherInternet"), QStringLiteral("home.viaVpn"), gold)};
}

bool HomeModel::isWide(qreal width, qreal height) {
    // A height of zero counts as tall and is never divided by.
    return height > 0 && width / height > 1.15;
}

qreal HomeModel::wideRingSize(qreal bodyHeight) {
    // A body of 150 gives 80, raised to 120; 300 gives 230; 400 gives 330, cut to 240.
    return std::clamp(bodyHeight - 70, 120.0, 240.0);
}

} // namespace mirvalo
