/*
 * Builds the row list of the servers screen from a few inputs. The setters store an input through
 * one helper, which notifies only on a real change; rows() keeps no cache and works everything out
 * anew on each read. It merges open and locked servers, splits them into servers with access to
 * Russia, automatic ones and countries, groups the countries by region, and lays the sections out
 * for the chosen segment.
 */
#include "ui/screens/servers_model.h"

#include "i18n/mstrings.h"
#include "ui/screens/home_rules.h"
#include "ui/screens/server_map.h"

#include <QSet>
#include <algorithm>

namespace mirvalo {

namespace {

// `region` holds the key made by regionKey, not the server's raw region; `servers` keeps the
// incoming order.
struct Group {
    QString region;
    QList<ServerItem> servers;
};

// Lower case makes "Asia" and "asia" one group. An empty region, "russia" and "auto" have no
// section of their own, so those servers are listed under Europe.
QString regionKey(const QString& region) {
    const QString key = region.toLower();
    if (key.isEmpty() || key == QLatin1String("russia") || key == QLatin1String("auto")) {
        return QStringLiteral("europe");
    }
    return key;
}

// Europe, the Americas and Asia first, then any other region in the order it first appears.
QList<Group> groupByRegion(const QList<ServerItem>& countries) {
    QList<Group> found;
    for (const ServerItem& server : countries) {
        const QString key = regionKey(server.region);
        auto group =
            std::find_if(found.begin(), found.end(), [&](const Group& g) { return g.region == key; });
        if (group == found.end()) {
            found.append(Group{key, {}});
            // The append may move the list's storage and leave the old iterator dangling, so it is
            // taken again.
            group = std::prev(found.end());
        }
        group->servers.append(server);
    }
    QList<Group> ordered;
    // A region without servers has no group and so leaves no empty section. Found as oceania,
    // asia, europe, the groups come out as europe, asia, oceania.
    for (const char* known : {"europe", "america", "asia"}) {
        for (const Group& group : std::as_const(found)) {
            if (group.region == QLatin1String(known)) {
                ordered.append(group);
            }
        }
    }
    for (const Group& group : std::as_const(found)) {
        if (group.region != QLatin1String("europe") && group.region != QLatin1String("america") &&
            group.region != QLatin1String("asia")) {
            ordered.append(group);
        }
    }
    return ordered;
}

QVariantMap heading(const QString& text) {
    return {{QStringLiteral("kind"), QStringLiteral("heading")}, {QStringLiteral("text"), text}};
}

QVariantMap gap(int size) {
    return {{QStringLiteral("kind"), QStringLiteral("gap")}, {QStringLiteral("size"), size}};
}

} // namespace

// An equal value returns early, so setting the same input again does not make the view read all
// rows anew.
template <typename T> void ServersModel::assign(T& field, const T& value) {
    if (field == value) {
        return;
    }
    field = value;
    _groups.notify();
}

void ServersModel::setServers(const QVariantList& servers) {
    assign(_servers, servers);
}
void ServersModel::setLocked(const QVariantList& locked) {
    assign(_locked, locked);
}
void ServersModel::setCurrentId(int id) {
    assign(_currentId, id);
}
void ServersModel::setIsOrg(bool isOrg) {
    assign(_isOrg, isOrg);
}
void ServersModel::setSeg(int seg) {
    assign(_seg, seg);
}
// rows() never reads `_lang`: storing it serves to announce the change, so that the texts are
// fetched again through mt().
void ServersModel::setLang(const QString& lang) {
    assign(_lang, lang);
}

QVariantList ServersModel::rows() const {
    const QList<ServerItem> servers = serversFromList(_servers);
    QSet<int> allowed;
    for (const ServerItem& server : servers) {
        allowed.insert(server.id);
    }
    QList<ServerItem> all = servers;
    QSet<int> lockedIds;
    for (const ServerItem& server : serversFromList(_locked)) {
        // A server that is also open counts as open, and a repeated locked one is taken once. With
        // open ids 1, 2 and locked 2, 3, 3 the merged list is 1, 2, 3, and just 3 is locked.
        if (!allowed.contains(server.id) && !lockedIds.contains(server.id)) {
            lockedIds.insert(server.id);
            all.append(server);
        }
    }

    QList<ServerItem> ruList;
    QList<ServerItem> autoList;
    QList<ServerItem> countries;
    for (const ServerItem& server : std::as_const(all)) {
        // Access to Russia is tested first, so an automatic server that has it goes to `ruList`
        // and not among the automatic ones.
        if (server.russiaAccess()) {
            ruList.append(server);
        } else if (server.isAuto()) {
            autoList.append(server);
        } else {
            countries.append(server);
        }
    }
    const QList<Group> groups = groupByRegion(countries);

    QVariantList rows;
    int index = 0;
    // Captures `index` by reference, so the numbering runs on from section to section and skips
    // headings and gaps: after two automatic tiles, 0 and 1, the first country tile gets 2.
    const auto tiles = [&](const QList<ServerItem>& list) {
        for (const ServerItem& server : list) {
            const bool locked = lockedIds.contains(server.id);
            QString subtitle = server.subtitle;
            if (locked) {
                subtitle =
                    mt(_isOrg ? QStringLiteral("servers.lockedSubOrg") : QStringLiteral("servers.lockedSub"));
            }
            // A locked tile is never marked selected, even when its id equals `_currentId`.
            rows << QVariantMap{
                {QStringLiteral("kind"), QStringLiteral("tile")},
                {QStringLiteral("server"), serverToMap(server)},
                {QStringLiteral("title"), serverTitle(server)},
                {QStringLiteral("subtitle"), subtitle},
                {QStringLiteral("flag"), serverFlagCode(server)},
                {QStringLiteral("locked"), locked},
                {QStringLiteral("selected"), !locked && server.id == _currentId},
                {QStringLiteral("index"), index++},
            };
        }
    };

    // This segment leaves `ruList` out altogether; any `_seg` other than 0 gets the layout below.
    if (_seg == 0) {
        if (!autoList.isEmpty()) {
            rows << heading(mt(QStringLiteral("servers.recommended")));
            tiles(autoList);
            rows << gap(14);
        }
        for (qsizetype i = 0; i < groups.size(); ++i) {
            if (i > 0) {
                rows << gap(14);
            }
            // A lone region needs no name to tell it apart, so its heading is the general one for
            // countries.
            rows << heading(groups.size() >= 2 ? regionTitle(groups[i].region)
                                               : mt(QStringLiteral("servers.countries")));
            tiles(groups[i].servers);
        }
        return rows;
    }

    rows << heading(mt(QStringLiteral("servers.ruIp")));
    if (ruList.isEmpty()) {
        rows << QVariantMap{{QStringLiteral("kind"), QStringLiteral("note")},
                            {QStringLiteral("text"), mt(QStringLiteral("servers.ruUnavailable"))}};
    }
    tiles(ruList);
    rows << gap(14) << heading(mt(QStringLiteral("servers.normalAccess")));
    tiles(autoList);
    // With fewer than two groups the countries follow the automatic servers directly, without a
    // gap or a region heading.
    if (groups.size() >= 2) {
        for (const Group& group : groups) {
            rows << gap(10) << heading(regionTitle(group.region));
            tiles(group.servers);
        }
    } else {
        tiles(countries);
    }
    return rows;
}

int ServersModel::initialSeg(const QVariantMap& current) {
    return serverFromMap(current).russiaAccess() ? 1 : 0;
}

bool ServersModel::isWide(qreal width, qreal height) {
    // The height is tested first, so a window not yet laid out (height 0) is not wide and nothing
    // is divided by zero.
    return height > 0 && width / height > 0.9;
}

QString ServersModel::regionTitle(const QString& region) {
    const QString key = QStringLiteral("region.") + region;
    const QString text = mt(key);
    // Getting the key itself back from mt() is taken as a missing translation: "oceania" without
    // one is shown as "OCEANIA".
    return text == key ? region.toUpper() : text;
}

} // namespace mirvalo
