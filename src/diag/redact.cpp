#include "diag/redact.h"

#include <QRegularExpression>
#include <QSet>
#include <array>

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

constexpr std::array<const char*, 5> kTelegramV6{
    "2001:b28:f23d:", "2001:b28:f23f:", "2001:67c:4e8:", "2001:b28:f23c:", "2a0a:f280:",
};

struct Patterns {
    QRegularExpression ipv6{
        QStringLiteral(R"(\b(?=[0-9a-fA-F:]*[a-fA-F:]{2})[0-9a-fA-F]{1,4}(?::{1,2}[0-9a-fA-F]{0,4}){2,7})")};
    QRegularExpression latinHost{
        QStringLiteral(R"(\b(?:[a-zA-Z0-9-]+\.)+(?:xn--[a-z0-9-]+|[a-zA-Z]{2,})\b)")};
    QRegularExpression cyrillicHost{QStringLiteral(R"((?:[а-яёА-ЯЁ0-9-]+\.)+(?:рф|рус))")};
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
        for (QRegularExpression* re : {&ipv6, &latinHost, &cyrillicHost, &idParameter, &idJson, &uuid}) {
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

// \b(\d{1,3})\.(\d{1,3})\.(\d{1,3})\.(\d{1,3})\b, matched by hand: it runs on every line.
QString replaceIpv4(const QString& text) {
    QString out;
    qsizetype copied = 0;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        if (!isDigit(text[i]) || (i > 0 && isWord(text[i - 1]))) {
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
                matched = at == n || !isWord(text[at]);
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

bool keepIpv6(const QRegularExpressionMatch& m) {
    const QString lower = m.captured().toLower();
    for (const char* prefix : kTelegramV6) {
        if (lower.startsWith(QLatin1String(prefix))) {
            return true;
        }
    }
    return lower.startsWith(QLatin1String("::1")) || lower == QLatin1String("8000::") ||
           lower == QLatin1String("::");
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
    const bool dots = text.contains(u'.');
    if (dots) {
        text = replaceIpv4(text);
    }
    if (text.contains(u':')) {
        text = replaceMatches(text, p.ipv6, keepIpv6, kIp6);
    }
    if (dots) {
        text = replaceMatches(text, p.latinHost, keepHost, kDomain);
        if (text.contains(QStringLiteral("рф")) || text.contains(QStringLiteral("рус"))) {
            text = replaceMatches(text, p.cyrillicHost, keepHost, kDomain);
        }
    }
    return text;
}

} // namespace mirvalo
