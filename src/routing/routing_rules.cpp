#include "routing/routing_rules.h"

#include "parental/parental_controller.h"
#include "routing/routing_controller.h"
#include "routing/routing_services.h"
#include "routing/site_list.h"

#include <QUrl>
#include <functional>
#include <string>
#include <vector>

namespace mirvalo {

using nlohmann::ordered_json;

namespace {

constexpr std::string_view kDomain = "domain:";

std::string encoded(const ordered_json& value) {
    return value.dump(-1, ' ', false, nlohmann::detail::error_handler_t::replace);
}

// The rule list written as text as it grows. A domain rule's items are written straight into it, so
// that half a million sites cost no more per site than a few thousand.
class RuleWriter {
public:
    RuleWriter() { _out.json.push_back('['); }

    void add(const ordered_json& rule) {
        separate();
        _out.json += encoded(rule);
        ++_out.count;
    }
    void addAll(const ordered_json& rules) {
        for (const auto& rule : rules) {
            add(rule);
        }
    }
    // Opens a rule {"type":"field","domain":[ … whose items follow.
    void openDomainRule() {
        _ruleStart = _out.json.size();
        separate();
        _out.json += R"({"type":"field","domain":[)";
        _items = 0;
    }
    // Starts the next item of the open rule (its separator) and yields where it starts, for
    // `dropItem`; the item is appended to `text()`.
    size_t beginItem() {
        const size_t at = _out.json.size();
        if (_items++ > 0) {
            _out.json.push_back(',');
        }
        return at;
    }
    void dropItem(size_t at) {
        _out.json.resize(at);
        --_items;
    }
    // Ends the open rule with its tag; a rule without items is taken back.
    void closeDomainRule(const char* tag) {
        if (_items == 0) {
            _out.json.resize(_ruleStart);
            return;
        }
        _out.json += R"(],"outboundTag":)";
        appendJsonString(_out.json, tag);
        _out.json.push_back('}');
        ++_out.count;
    }
    std::string& text() { return _out.json; }
    const std::string& text() const { return _out.json; }

    RulesText finish() {
        _out.json.push_back(']');
        return std::move(_out);
    }

private:
    void separate() {
        if (_out.count > 0) {
            _out.json.push_back(',');
        }
    }

    RulesText _out;
    size_t _ruleStart = 0;
    int _items = 0;
};

// The host names of a site list, cleaned, each once and in list order, written as "domain:" items
// of the open rule. A list whose entries name distinct hosts needs no check for repeats; another
// gets a flat look-up over the names already written (no node per name).
class DomainItems {
public:
    DomainItems(const SiteList& sites, RuleWriter& writer)
        : _sites(sites)
        , _writer(writer) {
        const QStringList& entries = sites.entries();
        if (!sites.unique()) {
            size_t capacity = 16;
            while (capacity < 2 * size_t(entries.size())) {
                capacity <<= 1;
            }
            _slots.assign(capacity, 0);
            _names.reserve(size_t(entries.size()));
        }
        for (const QString& entry : entries) {
            const size_t itemAt = writer.beginItem();
            std::string& out = writer.text();
            out.push_back('"');
            out.append(kDomain);
            const size_t nameAt = out.size();
            // A cleaned name is letters, digits, dots and hyphens: nothing to escape.
            if (!appendHost(entry, out)) {
                writer.dropItem(itemAt);
                continue;
            }
            const size_t length = out.size() - nameAt;
            out.push_back('"');
            if (!_slots.empty()) {
                const std::string_view name(out.data() + nameAt, length);
                const size_t hash = std::hash<std::string_view>{}(name);
                const size_t slot = find(name, hash);
                if (_slots[slot] != 0) {
                    writer.dropItem(itemAt);
                    continue;
                }
                _names.push_back({nameAt, length});
                _slots[slot] = (quint64(hash >> 32) << 32) | quint64(_names.size());
            }
            ++_count;
        }
    }

    bool empty() const { return _count == 0; }
    // Whether `host`, a cleaned name, is among the items.
    bool contains(const QString& host) const {
        if (_slots.empty()) {
            return _sites.holds(host);
        }
        const std::string name = prefixedItem({}, host);
        return _slots[find(name, std::hash<std::string_view>{}(name))] != 0;
    }

private:
    struct Name {
        size_t at;
        size_t length;
    };

    // The slot that holds `name`, or the empty one where it would go.
    size_t find(std::string_view name, size_t hash) const {
        const std::string& text = _writer.text();
        const size_t mask = _slots.size() - 1;
        for (size_t at = hash & mask;; at = (at + 1) & mask) {
            const quint64 slot = _slots[at];
            if (slot == 0) {
                return at;
            }
            if ((slot >> 32) == quint64(hash >> 32)) {
                const Name& written = _names[size_t(slot & 0xFFFFFFFFu) - 1];
                if (std::string_view(text.data() + written.at, written.length) == name) {
                    return at;
                }
            }
        }
    }

    const SiteList& _sites;
    const RuleWriter& _writer;
    int _count = 0;
    // Where each distinct name stands in the text; only for a list that may repeat a host.
    std::vector<Name> _names;
    // Upper half: the upper half of the name's hash; lower half: its index in `_names` + 1; 0 when
    // free.
    std::vector<quint64> _slots;
};

// At least the text the list's items take (an entry is never shorter than its host name).
size_t roomFor(const SiteList& sites) {
    size_t room = 0;
    for (const QString& entry : sites.entries()) {
        room += size_t(entry.size()) + kDomain.size() + 3;
    }
    return room;
}

} // namespace

QStringList apiHostsOf(const ServiceEndpoints& endpoints) {
    QStringList hosts;
    for (const QString& base : endpoints.apiBases) {
        // A base without a scheme parses as a mere path, so its host is empty and it is skipped.
        const QUrl url(base, QUrl::StrictMode);
        if (url.isValid() && !url.host().isEmpty()) {
            hosts.append(url.host());
        }
    }
    return hosts;
}

const QStringList& kApiHosts() {
    static const QStringList kHosts = apiHostsOf(ServiceEndpoints{});
    return kHosts;
}

void appendJsonString(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    out.push_back('"');
    size_t plain = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != '"' && c != '\\') {
            continue;
        }
        out.append(text.substr(plain, i - plain));
        plain = i + 1;
        out.push_back('\\');
        switch (c) {
        case '"':
        case '\\':
            out.push_back(char(c));
            break;
        case '\b':
            out.push_back('b');
            break;
        case '\f':
            out.push_back('f');
            break;
        case '\n':
            out.push_back('n');
            break;
        case '\r':
            out.push_back('r');
            break;
        case '\t':
            out.push_back('t');
            break;
        default:
            out.append("u00");
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0xF]);
        }
    }
    out.append(text.substr(plain));
    out.push_back('"');
}

RulesText buildRoutingRules(const RoutingController& routing, const ParentalController& parental,
                            bool russiaAccess, const QStringList& apiHosts) {
    RuleWriter rules;
    rules.add({{"type", "field"}, {"ip", ordered_json::array({"geoip:private"})}, {"outboundTag", "direct"}});
    rules.add(
        {{"type", "field"}, {"domain", prefixedList("", kCityPortalDirect())}, {"outboundTag", "direct"}});
    rules.addAll(buildParentalRules(parental, apiHosts));
    rules.add({{"type", "field"},
               {"domain", ordered_json::array({"geosite:category-ads-all"})},
               {"outboundTag", "block"}});

    // Room for both lists at once: growing a text of megabytes step by step copies it each time.
    rules.text().reserve(rules.text().size() + roomFor(routing.siteList(false)) +
                         roomFor(routing.siteList(true)) + 4096);
    rules.openDomainRule();
    DomainItems direct(routing.siteList(false), rules);
    rules.closeDomainRule("direct");

    rules.openDomainRule();
    DomainItems vpn(routing.siteList(true), rules);
    rules.closeDomainRule("proxy");
    // The user's own VPN choice wins over a service group.
    QStringList services = serviceDomains(routing.servicesDirect());
    services.removeIf([&vpn](const QString& d) { return vpn.contains(d); });
    if (!services.isEmpty()) {
        rules.add({{"type", "field"},
                   {"domain", prefixedList(kDomain, services)},
                   {"outboundTag", russiaAccess ? "proxy" : "direct"}});
    }

    if (routing.mode() == RouteMode::smart) {
        const char* ruTag = russiaAccess ? "proxy" : "direct";
        rules.add({{"type", "field"},
                   {"domain", ordered_json::array({"geosite:category-ru"})},
                   {"outboundTag", ruTag}});
        rules.add({{"type", "field"}, {"ip", ordered_json::array({"geoip:ru"})}, {"outboundTag", ruTag}});
        if (russiaAccess) {
            rules.add({{"type", "field"}, {"network", "tcp,udp"}, {"outboundTag", "direct"}});
        }
    }
    return rules.finish();
}

} // namespace mirvalo
