#include "engine/bypass_script.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace mirvalo::bypass {

namespace {

// Far more than the largest set (tens of thousands of prefixes, about 100 bytes a line).
constexpr qint64 kMaxScriptBytes = 32 * 1024 * 1024;

bool isDecimal(QStringView text, int maxDigits) {
    if (text.isEmpty() || text.size() > maxDigits)
        return false;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    // "0" itself, but no leading zeros: netsh would read them, our own writing never has them.
    return text.size() == 1 || text.front() != u'0';
}

bool isByte(QStringView text) {
    return isDecimal(text, 3) && text.toInt() <= 255;
}

bool isIndex(QStringView text) {
    return isDecimal(text, 9) && text.toInt() > 0;
}

bool isPrintableAscii(const QByteArray& line) {
    for (const char c : line) {
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f)
            return false;
    }
    return true;
}

// Takes `head` off the front of `rest`; whether it was there.
bool take(QStringView& rest, QLatin1String head) {
    if (!rest.startsWith(head))
        return false;
    rest = rest.mid(head.size());
    return true;
}

// Takes the text up to the next blank (or the end) off the front of `rest`.
QStringView word(QStringView& rest) {
    const qsizetype blank = rest.indexOf(u' ');
    const QStringView out = blank < 0 ? rest : rest.left(blank);
    rest = blank < 0 ? QStringView() : rest.mid(blank);
    return out;
}

bool isLine(QStringView line, ScriptKind kind) {
    QStringView rest = line;
    const bool add = kind == ScriptKind::add;
    if (!take(rest, add ? QLatin1String("interface ipv4 add route prefix=")
                        : QLatin1String("interface ipv4 delete route prefix=")) ||
        !isIpv4Prefix(word(rest)) || !take(rest, QLatin1String(" interface=")) || !isIndex(word(rest)))
        return false;
    if (add && (!take(rest, QLatin1String(" nexthop=")) || !isIpv4Address(word(rest)) ||
                !take(rest, QLatin1String(" metric=1"))))
        return false;
    return rest == QLatin1String(" store=active");
}

bool isLink(const QFileInfo& info) {
    return info.isSymLink() || info.isJunction();
}

QByteArray scriptLines(const QStringList& prefixes, const QByteArray& head, const QByteArray& tail) {
    QByteArray out;
    out.reserve(prefixes.size() * (head.size() + tail.size() + 22));
    for (qsizetype i = 0; i < prefixes.size(); ++i) {
        if (i > 0)
            out += "\r\n";
        out += head;
        out += prefixes[i].toUtf8();
        out += tail;
    }
    return out;
}

} // namespace

bool isIpv4Address(QStringView text) {
    int parts = 0;
    for (const QStringView part : text.split(u'.')) {
        if (++parts > 4 || !isByte(part))
            return false;
    }
    return parts == 4;
}

bool isIpv4Prefix(QStringView text) {
    const qsizetype slash = text.indexOf(u'/');
    return slash > 0 && isIpv4Address(text.left(slash)) && isDecimal(text.mid(slash + 1), 2) &&
           text.mid(slash + 1).toInt() <= 32;
}

QByteArray addScript(const QStringList& prefixes, int index, const QString& gateway) {
    return scriptLines(
        prefixes, "interface ipv4 add route prefix=",
        QStringLiteral(" interface=%1 nexthop=%2 metric=1 store=active").arg(index).arg(gateway).toUtf8());
}

QByteArray delScript(const QStringList& prefixes, int index) {
    return scriptLines(prefixes, "interface ipv4 delete route prefix=",
                       QStringLiteral(" interface=%1 store=active").arg(index).toUtf8());
}

std::optional<int> foreignLine(const QByteArray& script, ScriptKind kind) {
    // An empty file is one empty line, which is no form either.
    int number = 0;
    qsizetype from = 0;
    for (;;) {
        ++number;
        const qsizetype end = script.indexOf("\r\n", from);
        const QByteArray line = script.mid(from, end < 0 ? -1 : end - from);
        if (!isPrintableAscii(line) || !isLine(QString::fromLatin1(line), kind))
            return number;
        if (end < 0)
            return std::nullopt;
        from = end + 2;
    }
}

std::optional<QString> refuseScript(const QString& path, ScriptKind kind,
                                    const std::optional<QByteArray>& expected) {
    const QFileInfo info(path);
    if (isLink(info))
        return QStringLiteral("ссылка, а не файл");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("не читается: ") + file.errorString();
    if (file.size() > kMaxScriptBytes)
        return QStringLiteral("слишком велик (%1 байт)").arg(file.size());
    const QByteArray bytes = file.read(kMaxScriptBytes + 1);
    if (expected && bytes != *expected)
        return QStringLiteral("изменён после записи");
    if (const std::optional<int> line = foreignLine(bytes, kind))
        return QStringLiteral("чужая строка %1").arg(*line);
    return std::nullopt;
}

std::optional<QString> writeWithoutLinks(const QString& path, const QByteArray& bytes) {
    if (isLink(QFileInfo(path))) {
        removeWithoutLinks(path);
        if (QFileInfo(path).exists() || isLink(QFileInfo(path)))
            return path + QStringLiteral(": a link that cannot be removed");
    }
    QSaveFile file(path);
    // The whole file or nothing: netsh must never run half a set.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return path + QStringLiteral(": ") + file.errorString();
    return std::nullopt;
}

void removeWithoutLinks(const QString& path) {
    const QFileInfo info(path);
    // A link to a folder (a junction on Windows) goes with rmdir, which removes only the link.
    if (!QFile::remove(path) && (info.isDir() || info.isJunction()) && isLink(info))
        QDir().rmdir(path);
}

} // namespace mirvalo::bypass
