/*
 * Turns the routing controller's state into one flat list of page rows. User actions go to the
 * controller, whose changed signal leads back to _rebuild, which composes the rows for the open
 * tab. Chips are costly to measure, so _lists caches their labels, widths, lines and finished rows
 * by list, and _chips redoes only what follows the first difference. While another tab is open, a
 * timer fills that cache for the site lists in slices, so that opening the Sites tab finds most of
 * the work done.
 */
#include "ui/screens/routing_screen_model.h"

#include "app/main_shell.h"
#include "i18n/mstrings.h"
#include "routing/routing_controller.h"
#include "routing/routing_services.h"
#include "theme/text_styles.h"
#include "ui/screens/routing_rules.h"

namespace mirvalo {

namespace {

// These serve as cache keys, as prefixes of chip row keys and as the list name given to
// removeChip, which recognises sites by the "sites" prefix. A renamed key has to keep that prefix.
const QString kSitesVpn = QStringLiteral("sitesVpn");
const QString kSitesDirect = QStringLiteral("sitesDirect");
const QString kAppsVpn = QStringLiteral("appsVpn");
const QString kAppsDirect = QStringLiteral("appsDirect");

// A row of the exceptions card, unless told otherwise.
PageRow row(const QString& kind, const QString& key = {}, const QString& text = {}, bool inCard = true) {
    PageRow r;
    r.kind = kind;
    r.key = key;
    r.text = text;
    r.inCard = inCard;
    return r;
}

// Rows are const once shared, so a cached chip row can appear in successive page lists without
// being copied.
PageRowPtr shared(PageRow r) {
    return std::make_shared<const PageRow>(std::move(r));
}

PageRowPtr gap(int size, const QString& key, bool inCard) {
    PageRow r = row(QStringLiteral("gap"), key, {}, inCard);
    r.size = size;
    return shared(std::move(r));
}

PageRowPtr sub(bool vpn) {
    PageRow r = row(QStringLiteral("sub"), vpn ? QStringLiteral("vpn") : QStringLiteral("direct"),
                    mt(vpn ? QStringLiteral("route.alwaysVpn") : QStringLiteral("route.alwaysDirect")));
    r.role = vpn ? QStringLiteral("green") : QStringLiteral("gold");
    r.vpn = vpn;
    return shared(std::move(r));
}

} // namespace

RoutingScreenModel::RoutingScreenModel(QObject* parent)
    : QObject(parent)
    , _flow(mUiFont(12)) {
    // With interval 0 the timer fires whenever the event loop has dealt with its pending events,
    // and goes on until _prepareSites stops it.
    _prepare.setInterval(0);
    QObject::connect(&_prepare, &QTimer::timeout, this, &RoutingScreenModel::_prepareSites);
    // Gives the page its mode, head and end rows before a controller is attached.
    _rebuild();
}

void RoutingScreenModel::setShell(QObject* shell) {
    if (shell == _shell) {
        return;
    }
    _shell = shell;
    auto* main = qobject_cast<MainShell*>(shell);
    attach(main ? &main->deps().routing : nullptr);
    Q_EMIT shellChanged();
}

void RoutingScreenModel::attach(RoutingController* routing) {
    if (routing == _routing) {
        return;
    }
    // The former controller may live on; its signals must no longer rebuild this page.
    if (_routing) {
        QObject::disconnect(_routing, nullptr, this, nullptr);
    }
    _routing = routing;
    if (_routing) {
        QObject::connect(_routing, &RoutingController::changed, this, [this] {
            Q_EMIT modeChanged();
            _rebuild();
        });
        QObject::connect(_routing, &QObject::destroyed, this, [this] { _rebuild(); });
    }
    Q_EMIT modeChanged();
    _rebuild();
}

void RoutingScreenModel::setTab(int tab) {
    tab = std::clamp(tab, int(Apps), int(Sites));
    if (tab != _tab) {
        _tab = tab;
        Q_EMIT tabChanged();
        _rebuild();
    }
}

bool RoutingScreenModel::allVpn() const {
    return _routing && _routing->allVpn();
}

void RoutingScreenModel::setVpnInput(const QString& text) {
    if (text != _vpnInput) {
        _vpnInput = text;
        Q_EMIT inputsChanged();
    }
}

void RoutingScreenModel::setDirectInput(const QString& text) {
    if (text != _directInput) {
        _directInput = text;
        Q_EMIT inputsChanged();
    }
}

void RoutingScreenModel::setChipAreaWidth(qreal width) {
    // A width of 0, as an item may have before layout, counts as 80. The floor also keeps the new
    // width away from zero, where qFuzzyCompare is of no use.
    width = std::max<qreal>(width, 80);
    if (!qFuzzyCompare(width, _chipAreaWidth)) {
        _chipAreaWidth = width;
        Q_EMIT chipAreaWidthChanged();
        _rebuild();
    }
}

void RoutingScreenModel::setLang(const QString& lang) {
    if (lang != _lang) {
        _lang = lang;
        Q_EMIT langChanged();
        _rebuild();
    }
}

void RoutingScreenModel::setAllVpn(bool allVpn) {
    if (_routing) {
        // The mode is not stored here: allVpn() asks the controller, and the page follows when
        // that reports a change.
        _routing->setMode(allVpn ? RouteMode::allVpn : RouteMode::smart);
    }
}

void RoutingScreenModel::addSite(bool vpn) {
    const QString text = vpn ? _vpnInput : _directInput;
    if (_routing) {
        _routing->addSite(text, vpn);
    }
    // The field is emptied even when no controller is attached.
    vpn ? setVpnInput(QString()) : setDirectInput(QString());
}

void RoutingScreenModel::removeSite(const QString& entry) {
    if (_routing) {
        _routing->removeSite(entry);
    }
}

void RoutingScreenModel::setService(const QString& id, bool on) {
    if (_routing) {
        _routing->setService(id, on);
    }
}

void RoutingScreenModel::toggleService(const QString& id) {
    if (_routing) {
        // The present state is read from the controller and not from a row.
        _routing->setService(id, !_routing->servicesDirect().contains(id));
    }
}

void RoutingScreenModel::removeApp(const QString& id) {
    if (_routing) {
        _routing->removeApp(id);
    }
}

void RoutingScreenModel::removeChip(const QString& list, const QString& entry) {
    list.startsWith(QLatin1String("sites")) ? removeSite(entry) : removeApp(entry);
}

void RoutingScreenModel::_chips(QList<PageRowPtr>& rows, const QString& list, const QStringList& entries) {
    // The cache is left as it is; if entries come back, the comparison below decides what can
    // still be used.
    if (entries.isEmpty()) {
        rows.append(shared(row(QStringLiteral("empty"), list, mt(QStringLiteral("route.empty")))));
        return;
    }
    // The first use of a list creates an empty record, so that all its entries are measured.
    ChipList& c = _lists[list];
    // The entries both lists begin with keep their labels and widths.
    qsizetype same = 0;
    const qsizetype common = std::min(c.entries.size(), entries.size());
    // Only a common beginning is reused. An entry added at the end costs one measurement, while
    // removing the first of many distinct entries means measuring all that remain.
    while (same < common && c.entries[same] == entries[same]) {
        ++same;
    }
    // Both sizes are needed: after the last entry is removed, the new list matches completely but
    // the cached rows still hold the old chip.
    if (same == entries.size() && same == c.entries.size() && c.area == _chipAreaWidth) {
        rows.append(c.rows);
        return;
    }
    c.entries = entries;
    c.labels.resize(same);
    c.widths.resize(same);
    for (qsizetype i = same; i < entries.size(); ++i) {
        const bool app = list == kAppsVpn || list == kAppsDirect;
        QString label = ChipFlow::label(app && _routing ? _routing->appName(entries[i]) : entries[i]);
        // Measured practically without a limit, so the cached width is the natural one and stays
        // valid when the area changes. The cap is applied per row further down.
        c.widths.append(_flow.chipWidth(label, 1e9));
        c.labels.append(std::move(label));
    }
    // Lines that end before the last unchanged chip stay as they were; the line holding it may now
    // take the next chip, so the layout starts again there.
    qsizetype keep = 0;
    // Lines laid out for another width are all dropped; the measured widths are kept.
    if (c.area == _chipAreaWidth) {
        while (keep < c.lines.size() && c.lines[keep].first + c.lines[keep].count < same) {
            ++keep;
        }
    }
    c.area = _chipAreaWidth;
    c.lines.resize(keep);
    c.rows.resize(keep);
    // Say five chips lay in lines of 3 and 2, and a sixth is added: same is 5, the first line ends
    // at 3 and is kept, the second ends at 5 and is not. Layout resumes at entry 3.
    const qsizetype from = keep > 0 ? c.lines.back().first + c.lines.back().count : 0;
    for (const ChipFlow::Line& line : ChipFlow::lines(c.widths, _chipAreaWidth, from)) {
        // c.lines grows with each pass, so the numbers run on after the kept lines and the keys
        // stay unique: "sitesVpn:0", "sitesVpn:1".
        PageRow r = row(QStringLiteral("chips"), list + QLatin1Char(':') + QString::number(c.lines.size()));
        r.sub = list;
        r.entries = entries.mid(line.first, line.count);
        r.labels = c.labels.mid(line.first, line.count);
        r.widths.reserve(line.count);
        for (qsizetype i = line.first; i < line.first + line.count; ++i) {
            // A chip wider than the area is drawn at the area's width, on this row only.
            r.widths.append(std::min(c.widths[i], _chipAreaWidth));
        }
        c.lines.append(line);
        c.rows.append(shared(std::move(r)));
    }
    rows.append(c.rows);
}

void RoutingScreenModel::_prepareSites() {
    // About a millisecond of measuring a turn: the page's own frames go on meanwhile.
    constexpr qsizetype kSlice = 1000;
    // On the Sites tab _rebuild has laid out the full lists itself, so nothing is left to prepare.
    if (!_routing || _tab == Sites) {
        _prepare.stop();
        return;
    }
    for (const bool vpn : {true, false}) {
        const QString& list = vpn ? kSitesVpn : kSitesDirect;
        const QStringList& entries = vpn ? _routing->sitesVpn() : _routing->sitesDirect();
        const ChipList& c = _lists[list];
        qsizetype done = 0;
        // After a width change nothing counts as done, even though the labels and widths are still
        // cached, because the lines have to be made again.
        if (c.area == _chipAreaWidth) {
            const qsizetype common = std::min(c.entries.size(), entries.size());
            while (done < common && c.entries[done] == entries[done]) {
                ++done;
            }
        }
        // The size test also catches a cache longer than the list, left by removals at the end,
        // which _chips still has to trim.
        if (entries.isEmpty() || (done == entries.size() && c.entries.size() == entries.size())) {
            continue;
        }
        QList<PageRowPtr> unused;
        // Passing a longer beginning each turn lets _chips find the earlier part unchanged and
        // measure only the new slice: 2500 new entries take three turns, at 1000, 2000 and 2500.
        // The rows are thrown away; what counts is the cache they leave in _lists.
        _chips(unused, list, entries.mid(0, std::min(entries.size(), done + kSlice)));
        // One slice a turn; the timer is still running and continues from here.
        return;
    }
    _prepare.stop();
}

// Like the other two body builders, this uses _routing unchecked; _rebuild calls them only with a
// controller.
void RoutingScreenModel::_sitesBody(QList<PageRowPtr>& rows) {
    for (const bool vpn : {true, false}) {
        if (!vpn) {
            rows.append(gap(16, QStringLiteral("lists"), true));
        }
        rows.append(sub(vpn));
        PageRow add = row(QStringLiteral("add"), vpn ? QStringLiteral("vpn") : QStringLiteral("direct"));
        add.vpn = vpn;
        rows.append(shared(std::move(add)));
        _chips(rows, vpn ? kSitesVpn : kSitesDirect, vpn ? _routing->sitesVpn() : _routing->sitesDirect());
    }
    rows.append(
        shared(row(QStringLiteral("note"), QStringLiteral("sites"), mt(QStringLiteral("route.sitesNote")))));
}

void RoutingScreenModel::_servicesBody(QList<PageRowPtr>& rows) {
    const QList<RouteService>& services = routeServices();
    // Service names come from the built-in table and not from mt(), so the language is chosen
    // here: Russian for "ru", English for all others. Until setLang is called, the active language
    // decides.
    const QString lang = _lang.isEmpty() ? activeLanguageCode() : _lang;
    for (qsizetype i = 0; i < services.size(); ++i) {
        const RouteService& s = services[i];
        if (i > 0) {
            // Keyed by the service below it, since the first service has no divider.
            rows.append(shared(row(QStringLiteral("divider"), s.id)));
        }
        PageRow r = row(QStringLiteral("service"), s.id, lang == QLatin1String("ru") ? s.ru : s.en);
        r.sub = domainsLine(s.domains);
        // On means the service is in the direct list, that is, kept out of the VPN.
        r.on = _routing->servicesDirect().contains(s.id);
        rows.append(shared(std::move(r)));
    }
    rows.append(shared(
        row(QStringLiteral("note"), QStringLiteral("services"), mt(QStringLiteral("route.servicesNote")))));
}

void RoutingScreenModel::_appsBody(QList<PageRowPtr>& rows) {
    rows.append(shared(row(QStringLiteral("pick"), {}, mt(QStringLiteral("route.pickApps")))));
    rows.append(shared(
        row(QStringLiteral("info"), QStringLiteral("windows"), mt(QStringLiteral("route.windowsNote")))));
    for (const bool vpn : {true, false}) {
        if (!vpn) {
            rows.append(gap(16, QStringLiteral("lists"), true));
        }
        rows.append(sub(vpn));
        _chips(rows, vpn ? kAppsVpn : kAppsDirect, vpn ? _routing->appsVpn() : _routing->appsDirect());
    }
    rows.append(shared(
        row(QStringLiteral("note"), QStringLiteral("apps"), mt(QStringLiteral("route.appsHintOther")))));
}

// Makes the whole list anew in page order: mode, the card from head to end, then the bottom gap.
// The rows between cardFirst and cardLast belong to the card. Without a controller the card has no
// body.
void RoutingScreenModel::_rebuild() {
    QList<PageRowPtr> rows;
    const qsizetype sites = _routing ? _routing->sitesVpn().size() + _routing->sitesDirect().size() : 0;
    rows.reserve(32 + (_tab == Sites ? sites : 0));
    PageRow mode = row(QStringLiteral("mode"), {}, {}, false);
    mode.on = allVpn();
    rows.append(shared(std::move(mode)));
    rows.append(gap(14, QStringLiteral("cards"), false));

    PageRow head = row(QStringLiteral("head"));
    // In the head row, size carries the open tab and not a height as in a gap row.
    head.size = _tab;
    head.cardFirst = true;
    rows.append(shared(std::move(head)));
    // Service exceptions apply in both modes; the others only in smart mode.
    if (allVpn() && _tab != Services) {
        rows.append(shared(
            row(QStringLiteral("info"), QStringLiteral("allVpn"), mt(QStringLiteral("route.allVpnNote")))));
    }
    if (_routing) {
        switch (_tab) {
        case Sites:
            _sitesBody(rows);
            break;
        case Services:
            _servicesBody(rows);
            break;
        default:
            _appsBody(rows);
            break;
        }
    }
    PageRow end = row(QStringLiteral("end"));
    end.cardLast = true;
    rows.append(shared(std::move(end)));
    rows.append(gap(24, QStringLiteral("bottom"), false));
    _rows.setRows(std::move(rows));
    if (_routing && _tab != Sites) {
        // Started after each rebuild away from the Sites tab, because the site lists or the width
        // may have changed. If the cache is still good, the first turn stops the timer.
        _prepare.start();
    }
}

QList<PageRow> RoutingScreenModel::pageRows() const {
    QList<PageRow> out;
    for (const PageRowPtr& r : _rows.rows()) {
        // Copies the rows themselves, so the result does not change with later rebuilds.
        out.append(*r);
    }
    return out;
}

} // namespace mirvalo
