#include "parental/host_names.h"

#include <QSet>
#include <QUrl>
#include <QVarLengthArray>

namespace mirvalo {

namespace {

// The longest name DNS carries, and its longest label.
constexpr qsizetype kMaxHost = 253;
constexpr qsizetype kMaxLabel = 63;

bool isAscii(QStringView text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

// Letters, digits, dots and hyphens; labels of 1 to 63 characters that neither begin nor end with a
// hyphen; at least two labels; at most 253 characters.
bool isHostName(QStringView host) {
    if (host.isEmpty() || host.size() > kMaxHost) {
        return false;
    }
    qsizetype labelStart = 0;
    bool dotted = false;
    for (qsizetype i = 0; i <= host.size(); ++i) {
        const char16_t u = i < host.size() ? host[i].unicode() : u'.';
        if (u == u'.') {
            const qsizetype length = i - labelStart;
            if (length == 0 || length > kMaxLabel || host[labelStart] == u'-' || host[i - 1] == u'-') {
                return false;
            }
            dotted = dotted || i < host.size();
            labelStart = i + 1;
            continue;
        }
        const bool ok = (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '-';
        if (!ok) {
            return false;
        }
    }
    return dotted;
}

// The host name part of a lower-cased entry, before any conversion; empty when nothing is left.
QStringView hostPart(QStringView h) {
    if (const auto scheme = h.indexOf(QLatin1String("://")); scheme >= 0) {
        h = h.mid(scheme + 3);
    }
    if (const auto slash = h.indexOf(QLatin1Char('/')); slash >= 0) {
        h.truncate(slash);
    }
    if (const auto query = h.indexOf(QLatin1Char('?')); query >= 0) {
        h.truncate(query);
    }
    if (h.startsWith(QLatin1String("*."))) {
        h = h.mid(2);
    }
    if (h.startsWith(QLatin1Char('.'))) {
        h = h.mid(1);
    }
    while (h.endsWith(QLatin1Char('.'))) {
        h.chop(1);
    }
    if (!h.startsWith(QLatin1Char('['))) {
        if (const auto port = h.indexOf(QLatin1Char(':')); port >= 0) {
            h.truncate(port);
        }
    }
    return h;
}

// A name in a national script as its "xn--" form; empty when it is not one. Only letters, digits,
// combining marks, dots and hyphens get that far: blanks, markup and direction marks never do.
QString aceOf(QStringView host) {
    if (host.size() > kMaxHost * 4) {
        return {};
    }
    for (const QChar c : host) {
        if (!c.isLetterOrNumber() && !c.isMark() && c != QLatin1Char('.') && c != QLatin1Char('-')) {
            return {};
        }
    }
    return QString::fromLatin1(QUrl::toAce(host.toString()));
}

QString hostOf(const QString& lowered) {
    const QStringView host = hostPart(lowered);
    if (isAscii(host)) {
        if (!isHostName(host)) {
            return {};
        }
        return host.size() == lowered.size() ? lowered : host.toString();
    }
    const QString ace = aceOf(host);
    return isHostName(ace) ? ace : QString();
}

} // namespace

QString normalizeHost(const QString& entry) {
    const QStringView trimmed = QStringView(entry).trimmed();
    if (isAscii(trimmed)) {
        // Lower-cased in one pass without copies: the common case, thousands of entries per connect.
        QString lowered(trimmed.size(), Qt::Uninitialized);
        QChar* out = lowered.data();
        for (const QChar c : trimmed) {
            const char16_t u = c.unicode();
            *out++ = QChar(u >= 'A' && u <= 'Z' ? char16_t(u + ('a' - 'A')) : u);
        }
        return hostOf(lowered);
    }
    return hostOf(trimmed.toString().toLower());
}

bool appendHost(const QString& entry, std::string& out) {
    const QStringView trimmed = QStringView(entry).trimmed();
    if (!isAscii(trimmed) || trimmed.size() > 1024) {
        const QByteArray host = normalizeHost(entry).toUtf8();
        out.append(host.constData(), size_t(host.size()));
        return !host.isEmpty();
    }
    QVarLengthArray<char16_t, 256> lowered(trimmed.size());
    std::transform(trimmed.begin(), trimmed.end(), lowered.begin(), [](QChar c) {
        const char16_t u = c.unicode();
        return u >= 'A' && u <= 'Z' ? char16_t(u + ('a' - 'A')) : u;
    });
    const QStringView host = hostPart(QStringView(lowered.constData(), lowered.size()));
    if (!isHostName(host)) {
        return false;
    }
    for (const QChar c : host) {
        out.push_back(char(c.unicode()));
    }
    return true;
}

QStringList normalizeHosts(const QStringList& entries) {
    QStringList out;
    QSet<QString> seen;
    out.reserve(entries.size());
    seen.reserve(entries.size());
    for (const QString& entry : entries) {
        QString h = normalizeHost(entry);
        if (!h.isEmpty() && !seen.contains(h)) {
            seen.insert(h);
            out.append(std::move(h));
        }
    }
    return out;
}

QStringList splitHostList(QStringView text) {
    QStringList parts;
    qsizetype start = -1;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool separator = i == text.size() || text[i].isSpace() || text[i] == QLatin1Char(',') ||
                               text[i] == QLatin1Char(';');
        if (!separator && start < 0) {
            start = i;
        } else if (separator && start >= 0) {
            parts.append(text.mid(start, i - start).toString());
            start = -1;
        }
    }
    return parts;
}

} // namespace mirvalo
