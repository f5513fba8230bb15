/*
 * Turns the configuration text sent by the service into the text handed to the core. The text is
 * decoded once into an ordered JSON document under size and depth limits, then changed in place:
 * the routing pass, then the safety pass, then the pinning of server addresses, and at last it is
 * encoded again. Client rules travel beside the document as ready JSON text and join it during
 * encoding. The coroutines share one object that may be destroyed while they wait, so each looks
 * at a QPointer after a wait before it touches a member again.
 */
#include "engine/core_config.h"

#include "parental/parental_controller.h"
#include "routing/routing_controller.h"
#include "routing/routing_rules.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QPointer>
#include <QRegularExpression>
#include <algorithm>
#include <stdexcept>

namespace mirvalo {

using nlohmann::ordered_json;

namespace {

// Builds the configuration from the parser's events and refuses nesting past the limit as soon as it
// meets it: the depth is read by the decoder itself (comments, strings and escapes included), and the
// parser keeps its own stack instead of recursing.
class BoundedBuilder {
public:
    using number_integer_t = ordered_json::number_integer_t;
    using number_unsigned_t = ordered_json::number_unsigned_t;
    using number_float_t = ordered_json::number_float_t;
    using string_t = ordered_json::string_t;
    using binary_t = ordered_json::binary_t;

    // Tells a refusal by the depth limit from one by the parser, because sax_parse itself gives
    // back just a bool. `none` after parsing means that the document is complete.
    enum class Failure { none, syntax, tooDeep };

    BoundedBuilder(ordered_json& root, std::size_t maxDepth)
        : _root(root)
        , _maxDepth(maxDepth) {}

    // Each handler's result tells the parser whether to go on. `place` yields the address of the
    // stored value, which is never null here, so scalars do not stop the parse; a stop comes from
    // `open` or `parse_error`.
    bool null() { return place(nullptr) != nullptr; }
    bool boolean(bool value) { return place(value) != nullptr; }
    bool number_integer(number_integer_t value) { return place(value) != nullptr; }
    bool number_unsigned(number_unsigned_t value) { return place(value) != nullptr; }
    bool number_float(number_float_t value, const string_t&) { return place(value) != nullptr; }
    bool string(string_t& value) { return place(std::move(value)) != nullptr; }
    bool binary(binary_t& value) { return place(ordered_json::binary(std::move(value))) != nullptr; }
    bool start_object(std::size_t) { return open(ordered_json::value_t::object); }
    bool start_array(std::size_t) { return open(ordered_json::value_t::array); }
    bool key(string_t& name) {
        // operator[] adds a null member for a new name and finds the existing one for a repeated
        // name. In {"a":1,"b":2,"a":3} the second "a" therefore overwrites the first, and "a"
        // keeps its place ahead of "b". The pointer must be used before another member is added,
        // since an ordered object keeps its members in a vector that can move.
        _slot = &(*_open.back())[std::move(name)];
        return true;
    }
    bool end_object() { return close(); }
    bool end_array() { return close(); }
    // Returning false ends the parse. The byte position is kept for the message that
    // decodeCoreConfig builds.
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception&) {
        _failure = Failure::syntax;
        _position = position;
        return false;
    }

    Failure failure() const { return _failure; }
    std::size_t position() const { return _position; }

private:
    // Puts `value` where the parser is: the root, the next element of a list, or the value of the
    // key just read. Pointers to open containers stay valid: a container grows only while it is the
    // innermost one.
    ordered_json* place(ordered_json&& value) {
        // No container is open for the very first value, so it becomes the root, whether it is a
        // scalar or the outermost container.
        if (_open.empty()) {
            _root = std::move(value);
            return &_root;
        }
        ordered_json& container = *_open.back();
        if (container.is_array()) {
            container.push_back(std::move(value));
            return &container.back();
        }
        *_slot = std::move(value);
        return _slot;
    }
    bool open(ordered_json::value_t type) {
        // The test runs before the container is stored and counts the ones already open. With a
        // limit of 64, the 64th level finds 63 open and passes, while the 65th finds 64 and is
        // refused. Returning false stops the parser without a call to parse_error, so the tooDeep
        // reason is not overwritten.
        if (_open.size() >= _maxDepth) {
            _failure = Failure::tooDeep;
            return false;
        }
        // The empty container is stored in its parent first, and the address of the stored copy is
        // what goes on the stack. Later children are thus written straight into the document, and
        // closing has nothing to copy.
        _open.push_back(place(ordered_json(type)));
        return true;
    }
    bool close() {
        _open.pop_back();
        return true;
    }

    // The caller's document, filled as parsing proceeds. After a failure it holds whatever was
    // read up to that point.
    ordered_json& _root;
    const std::size_t _maxDepth;
    std::vector<ordered_json*> _open;
    // The member that `key` prepared for the next value. It has meaning between a key and its
    // value; inside a list `place` does not look at it.
    ordered_json* _slot = nullptr;
    Failure _failure = Failure::none;
    std::size_t _position = 0;
};

// The map under `key`, created when absent. Any other type there is not a configuration the client
// understands, so the step fails as a whole.
ordered_json& mapAt(ordered_json& object, const char* key) {
    auto it = object.find(key);
    // Null counts as absent, so {"routing":null} gets a fresh map just as {} does. The reference
    // handed back points into the parent's member vector: adding another key to the same parent
    // can move it, so callers must be done with it by then.
    if (it == object.end() || it->is_null()) {
        object[key] = ordered_json::object();
        return object[key];
    }
    if (!it->is_object()) {
        // The exception is caught in _routingPass, which gives up its changes as a whole.
        throw std::runtime_error(std::string(key) + " is not a map");
    }
    return *it;
}

// A value read "as text": a text as itself, absent or null as empty, anything else as JSON.
QString textOf(const ordered_json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
        return {};
    }
    if (it->is_string()) {
        return QString::fromStdString(it->get_ref<const std::string&>());
    }
    return QString::fromStdString(it->dump());
}

// Strict on type: the number 1 and the text "true" both give false, as does an `object` that is
// not a map.
bool isTrue(const ordered_json& object, const char* key) {
    if (!object.is_object()) {
        return false;
    }
    const auto it = object.find(key);
    return it != object.end() && it->is_boolean() && it->get<bool>();
}

// Every map element of `vnext` of every outbound whose settings hold a vnext list.
template <typename F> void forEachServer(ordered_json& config, F&& visit) {
    // Levels of an unexpected type are skipped silently rather than reported, so an unusual
    // outbound does not keep the others from being visited. The visitor gets a reference into
    // `config`; pinConfig stores its address, which holds as long as nobody adds or removes
    // elements on the way to it.
    const auto outbounds = config.find("outbounds");
    if (outbounds == config.end() || !outbounds->is_array()) {
        return;
    }
    for (auto& outbound : *outbounds) {
        if (!outbound.is_object()) {
            continue;
        }
        const auto settings = outbound.find("settings");
        if (settings == outbound.end() || !settings->is_object()) {
            continue;
        }
        const auto vnext = settings->find("vnext");
        if (vnext == settings->end() || !vnext->is_array()) {
            continue;
        }
        for (auto& server : *vnext) {
            if (server.is_object()) {
                visit(server);
            }
        }
    }
}

const char* boolText(bool value) {
    return value ? "true" : "false";
}

// "ext:<file>:<list>" naming a file outside the core's asset folder.
bool foreignExtFile(const ordered_json& value) {
    if (!value.is_string()) {
        return false;
    }
    const std::string& text = value.get_ref<const std::string&>();
    if (text.rfind("ext:", 0) != 0 && text.rfind("ext-domain:", 0) != 0 && text.rfind("ext-ip:", 0) != 0) {
        return false;
    }
    // The tail still carries the list name. "ext:geo.dat:ru" leaves "geo.dat:ru", whose first
    // colon is at index 7, so it is kept. "ext:C:geo.dat:ru" leaves "C:geo.dat:ru" with the colon
    // at index 1, which marks a drive letter, so it is foreign even without a slash.
    const std::string file = text.substr(text.find(':') + 1);
    return file.find('/') != std::string::npos || file.find('\\') != std::string::npos ||
           file.find("..") != std::string::npos || file.find(':') == 1; // "C:" after "ext:"
}

// Drops every foreign "ext:" reference anywhere in `root`; how many. A list of the containers still
// to visit instead of recursion: the walk's depth costs no stack.
int dropForeignExtFiles(ordered_json& root) {
    int dropped = 0;
    std::vector<ordered_json*> pending{&root};
    while (!pending.empty()) {
        ordered_json& node = *pending.back();
        pending.pop_back();
        if (!node.is_structured()) {
            continue;
        }
        for (auto it = node.begin(); it != node.end();) {
            if (foreignExtFile(*it)) {
                // Erasing shifts the elements behind the erased one and leaves those before it in
                // place. Containers of this node that are already in `pending` lie before it, so
                // their addresses stay valid. For an object the key goes along with its value.
                it = node.erase(it);
                ++dropped;
            } else {
                // Queued containers are opened after this node has been finished, so nothing
                // resizes the node while one of its children is being walked.
                if (it->is_structured()) {
                    pending.push_back(&*it);
                }
                ++it;
            }
        }
    }
    return dropped;
}

// The client's rules send traffic to "block" and "direct"; a core that has no outbound of that tag
// sends it to the first outbound (the tunnel), so blocking would fail open. Supplies the ones the
// service left out, after its own so that its first outbound stays the default. Yields their tags.
QStringList addMissingOutbounds(ordered_json& config) {
    const auto outbounds = config.find("outbounds");
    if (outbounds == config.end() || !outbounds->is_array()) {
        return {};
    }
    const auto tagged = [&outbounds](const char* tag) {
        return std::any_of(outbounds->begin(), outbounds->end(), [tag](const ordered_json& outbound) {
            // An element that is not a map yields its own end(), which the next line reads as "no
            // such tag", so odd elements are passed over without a special case.
            const auto it = outbound.is_object() ? outbound.find("tag") : outbound.end();
            return it != outbound.end() && it->is_string() && *it == tag;
        });
    };
    QStringList added;
    for (const auto& [tag, protocol] : {std::pair{"block", "blackhole"}, std::pair{"direct", "freedom"}}) {
        if (!tagged(tag)) {
            // This grows the list inside `outbounds`, not `config`, so the iterator stays good for
            // the second round. A list with the one tag "proxy" ends up as "proxy", "block",
            // "direct", and both added tags are returned; a list that already has "block" gains
            // just "direct".
            outbounds->push_back(ordered_json{{"tag", tag}, {"protocol", protocol}});
            added << QString::fromLatin1(tag);
        }
    }
    return added;
}

} // namespace

std::optional<ordered_json> decodeCoreConfig(const QString& text, QString* why) {
    const auto fail = [why](QString reason) -> std::optional<ordered_json> {
        if (why) {
            *why = std::move(reason);
        }
        return std::nullopt;
    };
    const std::string bytes = text.toStdString();
    // The limit applies to UTF-8 bytes, not to characters: a Cyrillic letter counts as two.
    // Exactly 4194304 bytes pass and one more is refused, before any parsing is done.
    if (qsizetype(bytes.size()) > CoreConfig::kMaxTextBytes) {
        return fail(QStringLiteral("configuration of %1 bytes is larger than %2")
                        .arg(bytes.size())
                        .arg(CoreConfig::kMaxTextBytes));
    }
    // Comments as the core itself skips them: a configuration the core would run is one we can check.
    ordered_json config;
    BoundedBuilder builder(config, std::size_t(CoreConfig::kMaxDepth));
    // The first `true` demands that nothing but space or comments follows the value, the second
    // lets comments through. The returned bool is not needed, because the builder records the
    // reason for each stop.
    ordered_json::sax_parse(bytes, &builder, nlohmann::json::input_format_t::json, true, true);
    switch (builder.failure()) {
    case BoundedBuilder::Failure::none:
        break;
    case BoundedBuilder::Failure::tooDeep:
        return fail(QStringLiteral("configuration nested deeper than %1 levels").arg(CoreConfig::kMaxDepth));
    case BoundedBuilder::Failure::syntax:
        return fail(QStringLiteral("configuration is not JSON (byte %1)").arg(builder.position()));
    }
    // A bare list, number or null is valid JSON and gets this far. The passes look up and add
    // members by name at the top level, so they depend on this check.
    if (!config.is_object()) {
        return fail(QStringLiteral("configuration is not a JSON object"));
    }
    return config;
}

namespace {

void appendEncoded(std::string& out, const ordered_json& value) {
    // Compact output with non-ASCII text left as it is. Bytes that are not valid UTF-8 become the
    // replacement character instead of raising an exception. The arguments must stay equal to
    // those in encodeCoreConfig below, or the two encoders would give different text for the same
    // document.
    out += value.dump(-1, ' ', false, nlohmann::detail::error_handler_t::replace);
}

} // namespace

QString encodeCoreConfig(const ordered_json& config) {
    return QString::fromStdString(config.dump(-1, ' ', false, nlohmann::detail::error_handler_t::replace));
}

QString encodeCoreConfig(const RoutedConfig& config) {
    const auto routing = config.document.find("routing");
    // Without rules text, or without a "routing" map to hold it, the plain encoder does the whole
    // job.
    if (!config.rules || routing == config.document.end() || !routing->is_object()) {
        return encodeCoreConfig(config.document);
    }
    // The document as its encoder writes it, with the rules' text at "routing"."rules".
    std::string out;
    // The rules usually dominate the size, so their length plus some room for the rest avoids
    // repeated copying as the string grows. It is a hint and does not limit the output.
    out.reserve(config.rules->size() + 4096);
    out.push_back('{');
    for (auto it = config.document.begin(); it != config.document.end(); ++it) {
        if (it != config.document.begin()) {
            out.push_back(',');
        }
        appendJsonString(out, it.key());
        out.push_back(':');
        if (it != routing) {
            appendEncoded(out, it.value());
            continue;
        }
        out.push_back('{');
        for (auto r = routing->begin(); r != routing->end(); ++r) {
            if (r != routing->begin()) {
                out.push_back(',');
            }
            appendJsonString(out, r.key());
            out.push_back(':');
            // The member's value in the document is ignored and the prepared text goes in
            // unescaped, so it has to be valid JSON already. With the text [] a document
            // {"routing":{"rules":null}} becomes {"routing":{"rules":[]}}. The text needs an
            // existing "rules" key to land on, which _routingPass provides.
            if (r.key() == "rules") {
                out += *config.rules;
            } else {
                appendEncoded(out, r.value());
            }
        }
        out.push_back('}');
    }
    out.push_back('}');
    return QString::fromStdString(out);
}

int pinEntryAddresses(ordered_json& config, const QString& ip, const EntryDirectory& entries) {
    const std::string written = ip.toStdString();
    int count = 0;
    forEachServer(config, [&](ordered_json& server) {
        const QString address = textOf(server, "address");
        // Matches are counted, not changes: an entry address equal to `ip` already still adds one.
        // Callers read zero as "no server here belongs to the entries", not as "nothing had to
        // change".
        if (address == entries.entryHost() || entries.isEntry(address)) {
            server["address"] = written;
            ++count;
        }
    });
    return count;
}

std::optional<QString> rewriteEntry(const QString& text, const QString& ip, const EntryDirectory& entries) {
    auto config = decodeCoreConfig(text);
    if (!config || pinEntryAddresses(*config, ip, entries) == 0) {
        return std::nullopt;
    }
    return encodeCoreConfig(*config);
}

// Routing, parental, entries and resolver are kept as references, so they must outlive this
// object. The list of API hosts is computed once here and reused for each build of the rules.
CoreConfig::CoreConfig(Platform platform, const RoutingController& routing,
                       const ParentalController& parental, EntryDirectory& entries, HostResolver& resolver,
                       LogSink log, QObject* parent)
    : QObject(parent)
    , _platform(platform)
    , _routing(routing)
    , _parental(parental)
    , _entries(entries)
    , _resolver(resolver)
    , _log(std::move(log))
    , _apiHosts(apiHostsOf(platform.endpoints)) {}

bool CoreConfig::_routingPass(RoutedConfig& routed, const std::optional<QString>& sockoptIface,
                              bool russiaAccess, QString* why) const {
    // Exceptions from the JSON library and from mapAt both end up as `false` with a reason. `why`
    // is written without a null check, so callers have to pass a real string.
    try {
        ordered_json& config = routed.document;
        // `routing` points into the member vector of `config`. No new top-level key may be added
        // until its last use below, which is why "dns" has to be added later.
        ordered_json& routing = mapAt(config, "routing");
        RulesText rules = buildRoutingRules(_routing, _parental, russiaAccess, _apiHosts);

        // Before the binding, so that an added "direct" leaves by the physical adapter too.
        const QStringList added = addMissingOutbounds(config);

        if (sockoptIface) {
            const std::string name = sockoptIface->toStdString();
            int count = 0;
            const auto outbounds = config.find("outbounds");
            if (outbounds != config.end() && outbounds->is_array()) {
                for (auto& outbound : *outbounds) {
                    // A blackhole outbound sends nothing, so there is nothing to bind. The others,
                    // the tunnel included, get the adapter name, replacing an interface the
                    // service may have set. A "streamSettings" or "sockopt" that is not a map
                    // throws and ends the whole pass.
                    if (!outbound.is_object() || textOf(outbound, "protocol") == QLatin1String("blackhole")) {
                        continue;
                    }
                    mapAt(mapAt(outbound, "streamSettings"), "sockopt")["interface"] = name;
                    ++count;
                }
            }
            _log(QString::fromUtf8("sockopt.interface=\"%1\" проставлен аутбаундам: %2")
                     .arg(*sockoptIface)
                     .arg(count));
        }

        // With this strategy a domain that no rule matched is resolved and then tried against the
        // IP rules, so rules by address also apply to traffic that arrives with a name.
        routing["domainStrategy"] = "IPIfNonMatch";
        // Its place in the map; the encoder writes the text there.
        routing["rules"] = nullptr;
        routed.rules = std::move(rules.json);

        ordered_json* socks = nullptr;
        const auto inbounds = config.find("inbounds");
        if (inbounds != config.end() && inbounds->is_array()) {
            for (auto& inbound : *inbounds) {
                if (!inbound.is_object()) {
                    continue;
                }
                const auto port = inbound.find("port");
                // The first inbound in list order that meets either test is taken. The port counts
                // when it is a JSON number; a port written as text does not match.
                if (textOf(inbound, "protocol") == QLatin1String("socks") ||
                    (port != inbound.end() && port->is_number() && *port == 10808)) {
                    socks = &inbound;
                    break;
                }
            }
        }
        bool udpWas = false;
        bool sniffWas = false;
        if (socks) {
            const auto settings = socks->find("settings");
            // The earlier values are read before the lines below overwrite them, and serve just
            // the log.
            udpWas = settings != socks->end() && isTrue(*settings, "udp");
            const auto sniffing = socks->find("sniffing");
            sniffWas = sniffing != socks->end() && isTrue(*sniffing, "enabled");
            // `s` must not be used once "sniffing" is assigned: if that key is new, the inbound's
            // member vector can grow and move "settings".
            ordered_json& s = mapAt(*socks, "settings");
            s["udp"] = true;
            // An authentication mode chosen by the service is kept. "sniffing", in contrast, is
            // replaced as a whole, so options the service had put there are gone.
            if (!s.contains("auth")) {
                s["auth"] = "noauth";
            }
            (*socks)["sniffing"] = ordered_json{
                {"enabled", true}, {"destOverride", {"http", "tls", "quic"}}, {"routeOnly", false}};
        }

        const auto dns = config.find("dns");
        const bool dnsWas = dns != config.end() && dns->is_object();
        // A "dns" map from the service is left as it is; an absent one, or one of another type, is
        // replaced by this default.
        if (!dnsWas) {
            config["dns"] = ordered_json{{"servers", {"1.1.1.1", "8.8.8.8"}}, {"queryStrategy", "UseIPv4"}};
        }

        // Reported after the last step that can reject the configuration: when an earlier one
        // throws, the caller discards this document along with the added outbounds.
        if (!added.isEmpty()) {
            _log(QString::fromUtf8("conf-outbounds: добавлены недостающие аутбаунды: ") +
                 added.join(QStringLiteral(", ")));
        }
        _log(QString::fromUtf8("routing: mode=%1 sitesDirect=%2 sitesVpn=%3")
                 .arg(routeModeName(_routing.mode()))
                 .arg(_routing.sitesDirect().size())
                 .arg(_routing.sitesVpn().size()));
        _log(QString::fromUtf8("conf-patch: socks=%1 udp(было=%2)->true sniff(было=%3)->true dns(было=%4)")
                 .arg(QLatin1String(boolText(socks != nullptr)), QLatin1String(boolText(udpWas)),
                      QLatin1String(boolText(sniffWas)), QLatin1String(boolText(dnsWas))));
        return true;
    } catch (const std::exception& e) {
        *why = QString::fromUtf8(e.what());
        return false;
    }
}

void CoreConfig::_safetyPass(ordered_json& config) const {
    int listens = 0;
    const auto inbounds = config.find("inbounds");
    if (inbounds != config.end() && inbounds->is_array()) {
        for (auto& inbound : *inbounds) {
            if (!inbound.is_object()) {
                continue;
            }
            const auto listen = inbound.find("listen");
            // A missing "listen" or one that is not text is treated like a wrong address and is
            // written too. The count covers changed inbounds, so it stays zero when all of them
            // were right already.
            if (listen == inbound.end() || !listen->is_string() || *listen != "127.0.0.1") {
                inbound["listen"] = "127.0.0.1";
                ++listens;
            }
        }
    }
    QStringList logFiles;
    const auto log = config.find("log");
    if (log != config.end() && log->is_object()) {
        for (const char* key : {"access", "error"}) {
            const auto file = log->find(key);
            // "none" turns that log off and "" sends it to the console: neither is a file.
            if (file != log->end() && *file != "none" && *file != "") {
                log->erase(file);
                logFiles << QString::fromLatin1(key);
            }
        }
    }
    // The walk covers the document alone. After a successful routing pass "rules" is null there,
    // so the large rules text is not searched; on the fallback path the service's own rules are.
    const int ext = dropForeignExtFiles(config);
    if (listens > 0 || !logFiles.isEmpty() || ext > 0) {
        _log(QString::fromUtf8("conf-safety: listen->127.0.0.1 у inbound: %1, убраны файлы лога: %2, "
                               "убраны ext: вне ассетов: %3")
                 .arg(listens)
                 .arg(logFiles.isEmpty() ? QStringLiteral("нет") : logFiles.join(QLatin1Char(',')))
                 .arg(ext));
    }
}

std::optional<RoutedConfig> CoreConfig::routedConfig(const QString& text,
                                                     const std::optional<QString>& sockoptIface,
                                                     bool russiaAccess, bool* routed) const {
    // Cleared first, so that each return before the routing pass succeeds reports that the
    // client's rules are not in.
    if (routed) {
        *routed = false;
    }
    QString why;
    auto decoded = decodeCoreConfig(text, &why);
    if (!decoded) {
        _log(QStringLiteral("_rewriteRouting EXC: ") + why);
        return std::nullopt;
    }
    RoutedConfig config{std::move(*decoded), std::nullopt};
    if (_routingPass(config, sockoptIface, russiaAccess, &why)) {
        if (routed) {
            *routed = true;
        }
    } else {
        _log(QStringLiteral("_rewriteRouting EXC: ") + why);
        // The service's own configuration, but never unsafe for an elevated core.
        config = RoutedConfig{*decodeCoreConfig(text), std::nullopt};
    }
    // Runs after both branches, so the fallback gets the same restrictions as the routed document.
    _safetyPass(config.document);
    return config;
}

std::optional<QString> CoreConfig::rewriteRouting(const QString& text,
                                                  const std::optional<QString>& sockoptIface,
                                                  bool russiaAccess, bool* routed) const {
    const auto config = routedConfig(text, sockoptIface, russiaAccess, routed);
    if (!config) {
        return std::nullopt;
    }
    return encodeCoreConfig(*config);
}

// Parameters are taken by value because a coroutine keeps them in its own frame; a reference to a
// caller's temporary could dangle after the first wait.
QCoro::Task<std::optional<CoreConfig::Pinned>>
CoreConfig::pinServerIp(QString text, std::optional<QString> retryEntry, std::optional<int> serverId) {
    QString why;
    auto config = decodeCoreConfig(text, &why);
    if (!config) {
        _log(QString::fromUtf8("pin EXC: %1 — оставляю домен").arg(why));
        co_return std::nullopt;
    }
    // The comparison needs the re-encoded form, since encoding drops comments and spacing: { "a":
    // 1 } becomes {"a":1} and would differ from the input though nothing was pinned.
    const QString before = encodeCoreConfig(*config);
    // A named value: GCC 12 mishandles a temporary of a class type in an awaited call's arguments.
    RoutedConfig routed{std::move(*config), std::nullopt};
    Pinned pinned = co_await pinConfig(std::move(routed), retryEntry, serverId);
    // Nothing written: the text as it came.
    if (!pinned.entry && pinned.text == before) {
        pinned.text = text;
    }
    co_return pinned;
}

QCoro::Task<std::optional<CoreConfig::Pinned>>
CoreConfig::rewriteForConnect(QString text, std::optional<QString> sockoptIface, bool russiaAccess,
                              std::optional<QString> retryEntry, std::optional<int> serverId) {
    auto config = routedConfig(text, sockoptIface, russiaAccess);
    if (!config) {
        co_return std::nullopt;
    }
    // The document moves on without a round trip through text, so a large configuration is parsed
    // once and encoded once on the normal path.
    co_return co_await pinConfig(std::move(*config), retryEntry, serverId);
}

QCoro::Task<CoreConfig::Pinned> CoreConfig::pinConfig(RoutedConfig routed, std::optional<QString> retryEntry,
                                                      std::optional<int> serverId) {
    ordered_json& config = routed.document;
    QPointer<CoreConfig> self(this);
    co_await _entries.refresh();
    // The object may have been destroyed during the wait. The result then has empty text and no
    // entry, and no member is touched. `config` is still valid, as it refers to the coroutine's
    // own parameter.
    if (!self) {
        co_return Pinned{};
    }
    try {
        // An absent server id and the id 0 both mean automatic choice.
        const bool autoServer = !serverId || *serverId == 0;
        const QString ip = retryEntry ? *retryEntry : _entries.pick(autoServer);
        // No match is not an error: control drops to the DNS path below, as it does after an
        // exception from the pick.
        if (pinEntryAddresses(config, ip, _entries) > 0) {
            _log(QString::fromUtf8("entry: ") + ip +
                 (retryEntry ? QString::fromUtf8(" (перезаход)") : QString()));
            co_return Pinned{encodeCoreConfig(routed), ip};
        }
    } catch (const std::exception& e) {
        _log(QString::fromUtf8("entry EXC: %1 — старый путь через DNS").arg(QString::fromUtf8(e.what())));
    }

    static const QRegularExpression kDigitsAndDots(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9.]+")));
    // Addresses to resolve, gathered first: the walk cannot wait in the middle.
    QList<ordered_json*> servers;
    forEachServer(config, [&](ordered_json& server) {
        const QString address = textOf(server, "address");
        // Addresses made of digits and dots, and those with a colon as in IPv6, are literal
        // already and need no lookup.
        if (!address.isEmpty() && !kDigitsAndDots.match(address).hasMatch() &&
            !address.contains(QLatin1Char(':'))) {
            servers.append(&server);
        }
    });
    QHash<QString, QString> resolved;
    QList<std::pair<ordered_json*, QString>> writes;
    for (ordered_json* server : servers) {
        const QString host = textOf(*server, "address");
        // Servers that share a host name share one lookup. An empty answer is stored too, so
        // testing for the key keeps the name from being asked again.
        if (!resolved.contains(host)) {
            const ResolveResult result =
                co_await _resolver.resolveIPv4(host, _platform.timing.dnsResolveTimeout);
            if (!self) {
                co_return Pinned{};
            }
            if (!result.ok()) {
                _log(QString::fromUtf8("pin EXC: %1 — оставляю домен").arg(result.error));
                // Since writes are held back until all lookups are done, a failure leaves every
                // address as it was. If host A resolves and host B then fails, A keeps its name
                // too.
                co_return Pinned{encodeCoreConfig(routed), std::nullopt};
            }
            resolved.insert(host, result.addresses.value(0));
            if (!result.addresses.isEmpty()) {
                _log(QString::fromUtf8("pin: %1 -> %2").arg(host, result.addresses.first()));
            }
        }
        // A lookup that succeeded with no addresses leaves that server's name in place, while the
        // others are still pinned.
        if (const QString address = resolved.value(host); !address.isEmpty()) {
            writes.append({server, address});
        }
    }
    for (const auto& [server, address] : writes) {
        (*server)["address"] = address.toStdString();
    }
    co_return Pinned{encodeCoreConfig(routed), std::nullopt};
}

QCoro::Task<std::optional<QString>> CoreConfig::serverIp(QString text) {
    QPointer<CoreConfig> self(this);
    QString why;
    const auto config = decodeCoreConfig(text, &why);
    if (!config) {
        _log(QString::fromUtf8("_serverIp EXC: ") + why);
        co_return std::nullopt;
    }
    static const QRegularExpression kIpv4(
        QRegularExpression::anchoredPattern(QStringLiteral("\\d+\\.\\d+\\.\\d+\\.\\d+")));
    // Hosts of the first server of each outbound, in order.
    QStringList hosts;
    const auto outbounds = config->find("outbounds");
    if (outbounds != config->end() && outbounds->is_array()) {
        for (const auto& outbound : *outbounds) {
            if (!outbound.is_object()) {
                continue;
            }
            const auto settings = outbound.find("settings");
            if (settings == outbound.end() || !settings->is_object()) {
                continue;
            }
            const auto vnext = settings->find("vnext");
            // Just the first element of "vnext" is considered, unlike forEachServer, which visits
            // them all.
            if (vnext == settings->end() || !vnext->is_array() || vnext->empty() ||
                !vnext->front().is_object()) {
                continue;
            }
            const QString address = textOf(vnext->front(), "address");
            if (!address.isEmpty()) {
                hosts.append(address);
            }
        }
    }
    // The hosts are tried in order, and a literal address ends the search without a lookup. A
    // resolver error ends it with none, whereas a successful but empty answer moves on to the next
    // host.
    for (const QString& host : hosts) {
        if (kIpv4.match(host).hasMatch()) {
            co_return host;
        }
        _log(QString::fromUtf8("адрес сервера — домен %1, резолвлю").arg(host));
        const ResolveResult result = co_await _resolver.resolveIPv4(host, _platform.timing.dnsResolveTimeout);
        if (!self) {
            co_return std::nullopt;
        }
        if (!result.ok()) {
            _log(QString::fromUtf8("_serverIp EXC: ") + result.error);
            co_return std::nullopt;
        }
        if (!result.addresses.isEmpty()) {
            co_return result.addresses.first();
        }
    }
    co_return std::nullopt;
}

bool CoreConfig::sockoptDisabled() const {
    // The disk is checked on each call, so adding or removing the file works without a restart.
    // _routingPass does not ask this itself: it binds whenever it is given an interface name.
    return QFileInfo::exists(
        QDir(_platform.system.executableDir()).filePath(QStringLiteral("no_sockopt.txt")));
}

QCoro::Task<std::optional<QString>> CoreConfig::physIfName(std::optional<int> interfaceIndex) {
    if (!interfaceIndex) {
        co_return std::nullopt;
    }
    QPointer<CoreConfig> self(this);
    CommandOptions options;
    // Has to agree with the output encoding set inside the script; otherwise adapter names with
    // non-ASCII letters would be decoded wrongly.
    options.encoding = CommandOptions::Encoding::Utf8;
    // Built outside the await: GCC cannot keep an initializer list alive across it.
    QStringList arguments;
    arguments << QString::fromUtf8("-NoProfile") << QString::fromUtf8("-Command")
              << QString::fromUtf8("[Console]::OutputEncoding=[Text.Encoding]::UTF8; "
                                   "(Get-NetAdapter -InterfaceIndex %1 -ErrorAction SilentlyContinue).Name")
                     .arg(*interfaceIndex);
    const CommandResult result =
        co_await _platform.commands.run(QString::fromUtf8("powershell"), std::move(arguments), options);
    if (!self) {
        co_return std::nullopt;
    }
    if (!result.started || result.timedOut) {
        _log(QString::fromUtf8("sockopt: имя адаптера не получено: ") + result.error);
        co_return std::nullopt;
    }
    const QString name = result.out.trimmed();
    // SilentlyContinue makes an unknown index print nothing, so a missing adapter arrives here as
    // empty output and gives none without a log line.
    if (name.isEmpty()) {
        co_return std::nullopt;
    }
    co_return name;
}

} // namespace mirvalo
