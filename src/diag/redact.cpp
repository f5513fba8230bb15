#include "diag/redact.h"

#include <QList>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <array>
#include <optional>

namespace mirvalo {

namespace {

const QString kIp = QStringLiteral("<ip>");
const QString kIp6 = QStringLiteral("<ip6>");
const QString kDomain = QStringLiteral("<домен>");
const QString kId = QStringLiteral("<id>");

struct Network {
    quint32 address;
    int prefix;
};

// Telegram's networks: its traffic is routed by rule, so these addresses explain a log rather than
// reveal a visit.
constexpr std::array<Network, 9> kTelegramV4{{
    {(91u << 24) | (108u << 16) | (56u << 8), 22},
    {(91u << 24) | (108u << 16) | (4u << 8), 22},
    {(91u << 24) | (108u << 16) | (8u << 8), 22},
    {(91u << 24) | (108u << 16) | (16u << 8), 22},
    {(91u << 24) | (108u << 16) | (12u << 8), 22},
    {(149u << 24) | (154u << 16) | (160u << 8), 20},
    {(91u << 24) | (105u << 16) | (192u << 8), 23},
    {(91u << 24) | (108u << 16) | (20u << 8), 22},
    {(185u << 24) | (76u << 16) | (151u << 8), 24},
}};

// File names that engine lines mention; "go" for the native core's own source files.
constexpr std::array<const char*, 13> kFileExtensions{
    ".dll", ".exe", ".log", ".txt", ".json", ".dat", ".sys", ".ps1", ".bat", ".cmd", ".so", ".apk", ".go",
};

struct Network6 {
    std::array<quint16, 3> groups;
    int prefix; // 32 or 48
};

// Telegram's IPv6 networks.
constexpr std::array<Network6, 5> kTelegramV6{{
    {{0x2001, 0x0b28, 0xf23d}, 48},
    {{0x2001, 0x0b28, 0xf23f}, 48},
    {{0x2001, 0x067c, 0x04e8}, 48},
    {{0x2001, 0x0b28, 0xf23c}, 48},
    {{0x2a0a, 0xf280, 0}, 32},
}};

struct Patterns {
    // No word boundaries around host names: "_" is a word character, so "peer_example.org" or
    // "example.org_1" would slip by them.
    QRegularExpression latinHost{QStringLiteral(R"((?:[a-zA-Z0-9-]+\.)+(?:xn--[a-z0-9-]+|[a-zA-Z]{2,}))")};
    // Host names with letters of any script, under any top-level domain: "сайт.москва", "пример.com",
    // and the Cyrillic domains.
    QRegularExpression nationalHost{
        QStringLiteral(R"((?:[\p{L}\p{M}\p{N}-]+\.)+(?:xn--[a-z0-9-]+|[\p{L}\p{M}]{2,}))")};
    // The account and device ids: as query values, as JSON values, and anything shaped like a UUID.
    QRegularExpression idParameter{QStringLiteral(R"re(\b((?:uid|device_id)=)[^&\s"',;]+)re"),
                                   QRegularExpression::CaseInsensitiveOption};
    QRegularExpression idJson{QStringLiteral(R"re(("(?:uid|device_id)"\s*:\s*")[^"]*)re"),
                              QRegularExpression::CaseInsensitiveOption};
    QRegularExpression uuid{
        QStringLiteral(R"(\b[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}\b)")};
    QSet<QString> allowed;
    QStringList ownDomains;

    Patterns() {
        for (QRegularExpression* re : {&latinHost, &nationalHost, &idParameter, &idJson, &uuid}) {
            re->optimize();
        }
        const RedactRules& rules = redactRules();
        allowed = QSet<QString>(rules.allowedAddresses.cbegin(), rules.allowedAddresses.cend());
        for (const QString& domain : rules.ownDomains) {
            ownDomains << domain.toLower();
        }
    }
};

const Patterns& patterns() {
    static const Patterns compiled;
    return compiled;
}

bool keepIpv4(QStringView text, const std::array<quint32, 4>& octets) {
    const Patterns& p = patterns();
    if (p.allowed.contains(text.toString())) {
        return true;
    }
    const auto [a, b, c, d] = octets;
    if (a == 10 || a == 127 || (a == 172 && b >= 16 && b <= 31) || (a == 192 && b == 168) ||
        (a == 100 && b >= 64 && b <= 127)) {
        return true;
    }
    if (a == 255 || text == QLatin1String("0.0.0.0") || text == QLatin1String("128.0.0.0")) {
        return true;
    }
    const quint32 address = (a << 24) + (b << 16) + (c << 8) + d;
    for (const Network& net : kTelegramV4) {
        const quint32 mask = ~quint32(0) << (32 - net.prefix);
        if ((address & mask) == (net.address & mask)) {
            return true;
        }
    }
    return false;
}

// A word character in the sense of \b: ASCII letters, digits and the underscore.
bool isWord(QChar ch) {
    const char16_t u = ch.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || u == u'_';
}

bool isDigit(QChar ch) {
    return ch.unicode() >= u'0' && ch.unicode() <= u'9';
}

// (?<!\d)(\d{1,3})\.(\d{1,3})\.(\d{1,3})\.(\d{1,3})(?!\d), matched by hand: it runs on every line. Only
// digits bound an address: one glued to a word ("peer_93.184.216.34") is still one.
QString replaceIpv4(const QString& text) {
    QString out;
    qsizetype copied = 0;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        if (!isDigit(text[i]) || (i > 0 && isDigit(text[i - 1]))) {
            ++i;
            continue;
        }
        std::array<quint32, 4> octets{};
        qsizetype at = i;
        bool matched = true;
        for (int group = 0; group < 4 && matched; ++group) {
            const qsizetype from = at;
            quint32 value = 0;
            while (at < n && at - from < 4 && isDigit(text[at])) {
                value = value * 10 + quint32(text[at].unicode() - u'0');
                ++at;
            }
            const qsizetype digits = at - from;
            if (digits < 1 || digits > 3) {
                matched = false;
            } else if (group < 3) {
                matched = at < n && text[at] == u'.';
                ++at;
            } else {
                matched = at == n || !isDigit(text[at]);
            }
            octets[size_t(group)] = value;
        }
        if (!matched) {
            ++i;
            continue;
        }
        if (!keepIpv4(QStringView(text).mid(i, at - i), octets)) {
            out.append(QStringView(text).mid(copied, i - copied));
            out.append(kIp);
            copied = at;
        }
        i = at;
    }
    if (copied == 0) {
        return text;
    }
    out.append(QStringView(text).mid(copied));
    return out;
}

bool isHex(QChar ch) {
    const char16_t u = ch.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
}

// Characters an IPv6 address is written with, an embedded IPv4 part included.
bool isIpv6Char(QChar ch) {
    return isHex(ch) || ch == u':' || ch == u'.';
}

bool isZoneChar(QChar ch) {
    return isWord(ch) || ch == u'-' || ch == u'.';
}

using Ipv6 = std::array<quint16, 8>;

// "a.b.c.d" with every part 0..255; the two groups it stands for.
bool parseIpv4Tail(QStringView text, quint16& high, quint16& low) {
    std::array<quint32, 4> octets{};
    int part = 0;
    int digits = 0;
    for (const QChar ch : text) {
        if (ch == u'.') {
            if (digits == 0 || ++part > 3) {
                return false;
            }
            digits = 0;
        } else if (isDigit(ch) && digits < 3) {
            octets[size_t(part)] = octets[size_t(part)] * 10 + quint32(ch.unicode() - u'0');
            ++digits;
        } else {
            return false;
        }
    }
    if (part != 3 || digits == 0 || octets[0] > 255 || octets[1] > 255 || octets[2] > 255 ||
        octets[3] > 255) {
        return false;
    }
    high = quint16((octets[0] << 8) | octets[1]);
    low = quint16((octets[2] << 8) | octets[3]);
    return true;
}

// Colon-separated groups of one to four hex digits, the last of which may be an IPv4 address when
// `tailAllowed`; appended to `out`. Empty text gives no groups.
bool parseGroups(QStringView text, bool tailAllowed, QList<quint16>& out) {
    if (text.isEmpty()) {
        return true;
    }
    const QList<QStringView> groups = text.split(u':');
    for (qsizetype i = 0; i < groups.size(); ++i) {
        const QStringView group = groups[i];
        if (tailAllowed && i == groups.size() - 1 && group.contains(u'.')) {
            quint16 high = 0;
            quint16 low = 0;
            if (!parseIpv4Tail(group, high, low)) {
                return false;
            }
            out << high << low;
            continue;
        }
        if (group.isEmpty() || group.size() > 4 || !std::all_of(group.begin(), group.end(), isHex)) {
            return false;
        }
        out << quint16(group.toUShort(nullptr, 16));
    }
    return true;
}

// Any textual form of an IPv6 address: full, compressed, with an embedded IPv4 part.
std::optional<Ipv6> parseIpv6(QStringView text) {
    const qsizetype gap = text.indexOf(QLatin1String("::"));
    QList<quint16> head;
    QList<quint16> tail;
    if (gap < 0) {
        if (!parseGroups(text, true, head) || head.size() != 8) {
            return std::nullopt;
        }
    } else {
        const QStringView after = text.mid(gap + 2);
        if (after.contains(QLatin1String("::")) || after.startsWith(u':') ||
            !parseGroups(text.left(gap), false, head) || !parseGroups(after, true, tail) ||
            head.size() + tail.size() > 7) {
            return std::nullopt;
        }
    }
    Ipv6 address{};
    for (qsizetype i = 0; i < head.size(); ++i) {
        address[size_t(i)] = head[i];
    }
    for (qsizetype i = 0; i < tail.size(); ++i) {
        address[size_t(8 - tail.size() + i)] = tail[i];
    }
    return address;
}

bool keepIpv6(const Ipv6& a) {
    for (const Network6& net : kTelegramV6) {
        if (a[0] == net.groups[0] && a[1] == net.groups[1] && (net.prefix == 32 || a[2] == net.groups[2])) {
            return true;
        }
    }
    const bool zeroTo5 = std::all_of(a.begin(), a.begin() + 5, [](quint16 g) { return g == 0; });
    const bool restZero = std::all_of(a.begin() + 1, a.end() - 1, [](quint16 g) { return g == 0; });
    // Unspecified, loopback, and the upper half route of the tunnel.
    if (restZero && a[0] == 0 && (a[7] == 0 || a[7] == 1)) {
        return true;
    }
    if (restZero && a[0] == 0x8000 && a[7] == 0) {
        return true;
    }
    // An IPv4-mapped address is judged by its IPv4 part.
    if (zeroTo5 && a[5] == 0xffff) {
        const std::array<quint32, 4> octets{quint32(a[6] >> 8), quint32(a[6] & 0xff), quint32(a[7] >> 8),
                                            quint32(a[7] & 0xff)};
        const QString v4 =
            QStringLiteral("%1.%2.%3.%4").arg(octets[0]).arg(octets[1]).arg(octets[2]).arg(octets[3]);
        return keepIpv4(v4, octets);
    }
    return false;
}

// The longest IPv6 address that starts at `start` and ends at a group boundary no later than
// `runEnd`; its end, or -1.
qsizetype ipv6At(const QString& text, qsizetype start, qsizetype runEnd, Ipv6& address) {
    // The longest textual form: eight full groups, or six and an IPv4 part.
    constexpr qsizetype kLongest = 45;
    for (qsizetype end = std::min(runEnd, start + kLongest); end > start + 1; --end) {
        if (end < runEnd && isHex(text[end]) && isHex(text[end - 1])) {
            continue; // inside a group
        }
        const QStringView candidate = QStringView(text).mid(start, end - start);
        if (candidate.count(u':') < 2) {
            return -1;
        }
        if (const auto parsed = parseIpv6(candidate)) {
            address = *parsed;
            return end;
        }
    }
    return -1;
}

// Every IPv6 address in any of its forms, in brackets or with a zone id too, becomes "<ip6>" unless
// it is kept. Candidates are runs of hex digits, colons and points with at least two colons; an
// address starts at the beginning of a run that no word character precedes, or at a group after a
// colon.
QString replaceIpv6(const QString& text) {
    QString out;
    qsizetype copied = 0;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        if (!isIpv6Char(text[i])) {
            ++i;
            continue;
        }
        const qsizetype runStart = i;
        qsizetype runEnd = i;
        int colons = 0;
        while (runEnd < n && isIpv6Char(text[runEnd])) {
            colons += text[runEnd] == u':';
            ++runEnd;
        }
        i = runEnd;
        if (colons < 2) {
            continue;
        }
        for (qsizetype start = runStart; start < runEnd;) {
            const bool atRunStart = start == runStart && (start == 0 || !isWord(text[start - 1]));
            const bool afterColon = start > runStart && text[start - 1] == u':' && isHex(text[start]);
            Ipv6 address{};
            const qsizetype end = atRunStart || afterColon ? ipv6At(text, start, runEnd, address) : -1;
            if (end < 0) {
                ++start;
                continue;
            }
            qsizetype matchEnd = end;
            if (end == runEnd && end + 1 < n && text[end] == u'%' && isZoneChar(text[end + 1])) {
                matchEnd = end + 1;
                while (matchEnd < n && isZoneChar(text[matchEnd])) {
                    ++matchEnd;
                }
                i = matchEnd;
            }
            const bool kept = keepIpv6(address);
            // What is joined to a replaced address goes with it ("::3::3.8" is no "<ip6>::3.8"); a
            // point that ends a sentence stays.
            if (!kept && matchEnd == end && end < runEnd) {
                matchEnd = runEnd;
                while (matchEnd > end && text[matchEnd - 1] == u'.') {
                    --matchEnd;
                }
            }
            if (!kept) {
                out.append(QStringView(text).mid(copied, start - copied));
                out.append(kIp6);
                copied = matchEnd;
            }
            start = std::max(end, matchEnd);
        }
    }
    if (copied == 0) {
        return text;
    }
    out.append(QStringView(text).mid(copied));
    return out;
}

bool keepHost(const QRegularExpressionMatch& m) {
    const Patterns& p = patterns();
    const QString lower = m.captured().toLower();
    for (const char* extension : kFileExtensions) {
        if (lower.endsWith(QLatin1String(extension))) {
            return true;
        }
    }
    for (const QString& domain : p.ownDomains) {
        if (lower == domain || (lower.endsWith(domain) && lower.size() > domain.size() &&
                                lower[lower.size() - domain.size() - 1] == u'.')) {
            return true;
        }
    }
    return false;
}

// Every match of `re` that `keep` refuses becomes `replacement`.
template <typename Keep>
QString replaceMatches(const QString& text, const QRegularExpression& re, Keep keep,
                       const QString& replacement) {
    QString out;
    qsizetype copied = 0;
    for (auto it = re.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (keep(m)) {
            continue;
        }
        out.append(QStringView(text).mid(copied, m.capturedStart() - copied));
        out.append(replacement);
        copied = m.capturedEnd();
    }
    if (out.isNull()) {
        return text;
    }
    out.append(QStringView(text).mid(copied));
    return out;
}

// Lone surrogates make the whole subject invalid for the pattern engine, which would then match
// nothing at all.
QString withPairedSurrogates(const QString& text) {
    QString out;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar ch = text[i];
        const bool paired = ch.isHighSurrogate()
                                ? (i + 1 < n && text[i + 1].isLowSurrogate())
                                : !ch.isLowSurrogate() || (i > 0 && text[i - 1].isHighSurrogate());
        if (!paired) {
            if (out.isNull()) {
                out = text;
            }
            out[i] = QChar::ReplacementCharacter;
        }
    }
    return out.isNull() ? text : out;
}

// The ids go first: a UUID's groups must not be taken for parts of other patterns.
QString maskIds(QString text) {
    const Patterns& p = patterns();
    if (text.contains(QLatin1String("id"), Qt::CaseInsensitive)) {
        text.replace(p.idParameter, QStringLiteral("\\1") + kId);
        text.replace(p.idJson, QStringLiteral("\\1") + kId);
    }
    if (text.contains(u'-')) {
        text.replace(p.uuid, kId);
    }
    return text;
}

} // namespace

const RedactRules& redactRules() {
    static const RedactRules rules{
        {
            // The service's servers and entry points.
            QStringLiteral("203.0.113.14"),
            QStringLiteral("203.0.113.15"),
            QStringLiteral("203.0.113.27"),
            QStringLiteral("198.51.100.42"),
            QStringLiteral("203.0.113.31"),
            QStringLiteral("203.0.113.45"),
            QStringLiteral("198.51.100.7"),
            QStringLiteral("198.51.100.18"),
            QStringLiteral("198.51.100.63"),
            // Public resolvers.
            QStringLiteral("1.1.1.1"),
            QStringLiteral("8.8.8.8"),
            QStringLiteral("77.88.8.8"),
            QStringLiteral("77.88.8.1"),
        },
        {
            QStringLiteral("mirvalo.com"),
            QStringLiteral("mirvalo.net"),
            QStringLiteral("xn--80adrobqk.xn--p1ai"),
            QStringLiteral("мирвало.рф"),
        },
    };
    return rules;
}

QString redact(const QString& input) {
    const Patterns& p = patterns();
    QString text = maskIds(withPairedSurrogates(input));
    // IPv6 first: an IPv4-mapped address goes whole, not as "::ffff:" and an IPv4 address.
    if (text.contains(u':')) {
        text = replaceIpv6(text);
    }
    const bool dots = text.contains(u'.');
    if (dots) {
        text = replaceIpv4(text);
    }
    if (dots) {
        text = replaceMatches(text, p.latinHost, keepHost, kDomain);
        if (std::any_of(text.cbegin(), text.cend(), [](QChar ch) { return ch.unicode() > 0x7f; })) {
            text = replaceMatches(text, p.nationalHost, keepHost, kDomain);
        }
    }
    return text;
}

} // namespace mirvalo
