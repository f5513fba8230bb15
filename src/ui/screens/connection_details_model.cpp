/*
 * Builds the rows of the connection details sheet from the VPN controller's state, and runs the
 * connection self-test on request. Signals, property changes and a timer all lead to refresh(),
 * which rebuilds the detail rows as a whole but only while the sheet is on screen. The self-test
 * has its own rows, rebuilt by refreshCheck() from the last report, which stays in place until a
 * new one arrives. Both kinds of row are copied through copyRow().
 */
#include "ui/screens/connection_details_model.h"

#include "engine/vpn_controller.h"
#include "i18n/mstrings.h"
#include "platform/clipboard.h"
#include "platform/clock.h"
#include "ui/screens/connection_services.h"
#include "ui/screens/connection_texts.h"
#include "ui/screens/server_map.h"

namespace mirvalo {

ConnectionDetailsModel::ConnectionDetailsModel(QObject* parent)
    : QObject(parent) {
    connect(&_tick, &QTimer::timeout, this, &ConnectionDetailsModel::refresh);
}

ConnectionDetailsModel::~ConnectionDetailsModel() = default;

void ConnectionDetailsModel::setServices(ConnectionServices* services) {
    if (services == _services) {
        return;
    }
    // Each connection is kept so that exactly these are cut; otherwise the former controller would
    // go on triggering refreshes.
    for (const QMetaObject::Connection& connection : std::as_const(_followed)) {
        disconnect(connection);
    }
    _followed.clear();
    _services = services;
    if (services) {
        VpnController& vpn = services->vpn();
        // Only what the rows show: the speed chip's `changed()` ticks would cost a refresh each.
        _followed << connect(&vpn, &VpnController::detailsChanged, this, &ConnectionDetailsModel::refresh)
                  << connect(&vpn, &VpnController::trafficChanged, this, &ConnectionDetailsModel::refresh)
                  << connect(&vpn, &VpnController::changed, this, &ConnectionDetailsModel::refresh);
        // The timer gets its interval here and is started by refresh(), which needs services to
        // count as connected.
        _tick.setInterval(services->timing().detailsTick);
    }
    Q_EMIT servicesChanged();
    refresh();
}

void ConnectionDetailsModel::setServer(const QVariantMap& server) {
    if (server == _server) {
        return;
    }
    _server = server;
    Q_EMIT serverChanged();
    refresh();
}

// The rows hold finished texts, so both lists are rebuilt to be translated again.
void ConnectionDetailsModel::setLang(const QString& lang) {
    if (lang == _lang) {
        return;
    }
    _lang = lang;
    Q_EMIT langChanged();
    refresh();
    refreshCheck();
}

// Going off screen stops the timer through refresh(); coming back fills the rows with whatever
// changed meanwhile.
void ConnectionDetailsModel::setOnScreen(bool onScreen) {
    if (onScreen == _onScreen) {
        return;
    }
    _onScreen = onScreen;
    Q_EMIT onScreenChanged();
    refresh();
}

bool ConnectionDetailsModel::connected() const {
    return _services && _services->vpn().status() == VpnStatus::connected;
}

// The connected state and the timer are handled before the on-screen check, so connectedChanged is
// emitted for a hidden sheet too.
void ConnectionDetailsModel::refresh() {
    const bool up = connected();
    if (up != _wasConnected) {
        _wasConnected = up;
        Q_EMIT connectedChanged();
    }
    // The clock ticks only while there is a time to show and someone to see it.
    if (up && _onScreen && !_tick.isActive()) {
        _tick.start();
    } else if (!up || !_onScreen) {
        _tick.stop();
    }
    if (!_onScreen) {
        return; // brought up to date when the sheet is seen again
    }
    const QString dash = QStringLiteral("—");
    QList<ConnectionRow> rows;
    // A row showing one of these texts has no real value, so it is marked as not copyable.
    const QStringList placeholders{dash, mt(QStringLiteral("details.none")),
                                   mt(QStringLiteral("details.verifying"))};
    const auto row = [&rows, &placeholders](const char* name, const char* labelKey, const QString& value) {
        rows << ConnectionRow{
            QString::fromLatin1(name),    mt(QString::fromLatin1(labelKey)), value, {}, {}, {},
            !placeholders.contains(value)};
    };
    if (!_services) {
        _rows.setRows(rows);
        return;
    }
    const VpnController& vpn = _services->vpn();
    // While disconnected the exit state is forced to none, so that addresses the controller may
    // still hold are not presented as current.
    const ExitState exit = up ? vpn.exitState() : ExitState::none;
    row("exitV4", "details.exitV4", exitAddressText(exit, vpn.exitV4()));
    row("exitV6", "details.exitV6", exitAddressText(exit, vpn.exitV6()));
    // The title comes from the server the view handed over, so this row is filled even without a
    // connection.
    row("country", "home.exitCountry", serverTitle(serverFromMap(_server)));
    row("entry", "details.entry", up && !vpn.entryPoint().isEmpty() ? vpn.entryPoint() : dash);
    row("transport", "details.transport", up ? transportText(vpn.entryTransport()) : dash);
    const QDateTime since = vpn.connectedSince();
    // A connection from 10:00:00 seen at 10:01:30 passes 90000 ms to elapsedText(). An invalid
    // start time gives the dash.
    row("connectedFor", "details.connectedFor",
        up && since.isValid() ? elapsedText(since.msecsTo(_services->clock().now())) : dash);
    row("traffic", "details.traffic",
        up ? QStringLiteral("↓ %1   ↑ %2")
                 .arg(byteSizeText(vpn.sessionBytesDown()), byteSizeText(vpn.sessionBytesUp()))
           : dash);
    // Zero or less counts as no measurement and gives the dash; 42 gives "42" followed by the
    // translated unit.
    row("ping", "details.ping",
        up && vpn.ping() > 0 ? QString::number(vpn.ping()) + QLatin1Char(' ') + mt(QStringLiteral("home.ms"))
                             : dash);
    _rows.setRows(rows);
}

// Only a completed test yields rows; with any other outcome the list is emptied and the summary
// alone tells the result. During a repeated test the previous report's rows stay on show.
void ConnectionDetailsModel::refreshCheck() {
    QList<ConnectionRow> rows;
    if (_report && _report->outcome == SelfTestReport::Outcome::done) {
        for (const SelfTestLine& line : _report->lines) {
            ConnectionRow row;
            row.name = QString::number(int(line.kind));
            row.label = checkLabel(line.kind);
            // For routes an empty value is the good case, meaning none is missing, while for the
            // other kinds it means there is nothing to show. Routes have no earlier value to
            // compare with.
            if (line.kind == SelfTestLine::Kind::routes) {
                row.value = line.value.isEmpty() ? mt(QStringLiteral("check.routesInPlace"))
                                                 : mt(QStringLiteral("check.routesGone"),
                                                      {{QStringLiteral("list"), line.value}});
            } else {
                row.value = line.value.isEmpty() ? mt(QStringLiteral("details.none")) : line.value;
                row.sub = mt(QStringLiteral("check.before"),
                             {{QStringLiteral("v"),
                               line.before.isEmpty() ? mt(QStringLiteral("details.none")) : line.before}});
            }
            row.role = checkVerdictRole(line.verdict);
            row.verdict = checkVerdictText(line.verdict);
            rows << row;
        }
    }
    _checkRows.setRows(rows);
    Q_EMIT checkChanged();
}

QString ConnectionDetailsModel::checkSummary() const {
    if (_checking) {
        return mt(QStringLiteral("details.checking"));
    }
    // The qualified name is needed: inside the class, checkSummary alone finds this member and not
    // the free function.
    return _report ? mirvalo::checkSummary(*_report) : QString();
}

// A running test takes precedence over the old report, so an earlier warning does not colour the
// test in progress.
QString ConnectionDetailsModel::checkRole() const {
    if (_checking || !_report) {
        return QStringLiteral("mint");
    }
    if (_report->outcome != SelfTestReport::Outcome::done) {
        return QStringLiteral("warn");
    }
    return checkVerdictRole(_report->verdict());
}

// The notice names the row's label, not the copied value. Placeholder rows are refused without a
// notice.
void ConnectionDetailsModel::copyRow(const ConnectionRow& row) {
    if (!_services || row.value.isEmpty() || !row.copyable) {
        return;
    }
    _services->clipboard().setText(row.value);
    Q_EMIT notice(mt(QStringLiteral("details.copied"), {{QStringLiteral("what"), row.label}}));
}

void ConnectionDetailsModel::copy(const QString& name) {
    for (const ConnectionRow& row : _rows.rows()) {
        if (row.name == name) {
            copyRow(row);
            return;
        }
    }
}

// The index comes from the view and may be outdated after a rebuild, so it is checked against the
// current rows.
void ConnectionDetailsModel::copyCheck(int row) {
    if (row >= 0 && row < _checkRows.rows().size()) {
        copyRow(_checkRows.rows()[row]);
    }
}

void ConnectionDetailsModel::runCheck() {
    if (_checking || !_services) {
        return;
    }
    check();
}

// Needs services, which runCheck() ensures along with there being no other test running.
QCoro::Task<void> ConnectionDetailsModel::check() {
    QPointer<ConnectionDetailsModel> self(this);
    // The engine outlives every sheet; this model may not outlive the check.
    VpnController* vpn = &_services->vpn();
    // Set before the rebuild, because refreshCheck() emits checkChanged and the summary and role
    // read this flag.
    _checking = true;
    refreshCheck();
    QCoro::Task<SelfTestReport> running = vpn->checkConnection();
    SelfTestReport report = co_await running;
    if (!self) {
        co_return;
    }
    // The report and the flag are both updated before the rebuild, so listeners see the finished
    // result in one step.
    _report = std::move(report);
    _checking = false;
    refreshCheck();
}

} // namespace mirvalo
