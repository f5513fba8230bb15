#include "engine/bypass_script.h"

#include "platform/replace_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <string_view>

namespace mirvalo::bypass {

namespace {

// Far more than the largest set (tens of thousands of prefixes, about 100 bytes a line).
constexpr qint64 kMaxScriptBytes = 32 * 1024 * 1024;

// The checks read bytes: a script of tens of thousands of lines is checked before every run.
bool isDecimal(std::string_view text, size_t maxDigits) {
    if (text.empty() || text.size() > maxDigits)
        return false;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    // "0" itself, but no leading zeros: netsh would read them, our own writing never has them.
    return text.size() == 1 || text.front() != '0';
}

// The value of a decimal text of at most nine digits.
int number(std::string_view text) {
    int value = 0;
    for (const char c : text)
        value = value * 10 + (c - '0');
    return value;
}

bool isByte(std::string_view text) {
    return isDecimal(text, 3) && number(text) <= 255;
}

bool isIndex(std::string_view text) {
    return isDecimal(text, 9) && number(text) > 0;
}

bool isAddress(std::string_view text) {
    for (int part = 0; part < 4; ++part) {
        const size_t dot = text.find('.');
        if ((part < 3) != (dot != std::string_view::npos) || !isByte(text.substr(0, dot)))
            return false;
        text = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
    }
    return true;
}

bool isPrefix(std::string_view text) {
    const size_t slash = text.find('/');
    if (slash == std::string_view::npos)
        return false;
    const std::string_view length = text.substr(slash + 1);
    return isAddress(text.substr(0, slash)) && isDecimal(length, 2) && number(length) <= 32;
}

// The text as bytes when it is all ASCII; none otherwise.
std::optional<QByteArray> ascii(QStringView text) {
    for (const QChar c : text) {
        if (c.unicode() >= 0x80)
            return std::nullopt;
    }
    return text.toLatin1();
}

std::string_view view(const QByteArray& bytes) {
    return {bytes.constData(), size_t(bytes.size())};
}

bool isPrintableAscii(std::string_view line) {
    for (const char c : line) {
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f)
            return false;
    }
    return true;
}

// Takes `head` off the front of `rest`; whether it was there.
bool take(std::string_view& rest, std::string_view head) {
    if (!rest.starts_with(head))
        return false;
    rest.remove_prefix(head.size());
    return true;
}

// Takes the text up to the next blank (or the end) off the front of `rest`.
std::string_view word(std::string_view& rest) {
    const size_t blank = rest.find(' ');
    const std::string_view out = rest.substr(0, blank);
    rest = blank == std::string_view::npos ? std::string_view() : rest.substr(blank);
    return out;
}

bool isLine(std::string_view line, ScriptKind kind) {
    std::string_view rest = line;
    const bool add = kind == ScriptKind::add;
    if (!isPrintableAscii(line) ||
        !take(rest, add ? "interface ipv4 add route prefix=" : "interface ipv4 delete route prefix=") ||
        !isPrefix(word(rest)) || !take(rest, " interface=") || !isIndex(word(rest)))
        return false;
    if (add && (!take(rest, " nexthop=") || !isAddress(word(rest)) || !take(rest, " metric=1")))
        return false;
    return rest == " store=active";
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
    const std::optional<QByteArray> bytes = ascii(text);
    return bytes && isAddress(view(*bytes));
}

bool isIpv4Prefix(QStringView text) {
    const std::optional<QByteArray> bytes = ascii(text);
    return bytes && isPrefix(view(*bytes));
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
    std::string_view rest = view(script);
    for (int number = 1;; ++number) {
        const size_t end = rest.find("\r\n");
        if (!isLine(rest.substr(0, end), kind))
            return number;
        if (end == std::string_view::npos)
            return std::nullopt;
        rest.remove_prefix(end + 2);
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
    // The whole file or nothing: netsh must never run half a set.
    if (const std::optional<QString> why = replaceFile(path, bytes))
        return path + QStringLiteral(": ") + *why;
    return std::nullopt;
}

void removeWithoutLinks(const QString& path) {
    const QFileInfo info(path);
    // A link to a folder (a junction on Windows) goes with rmdir, which removes only the link.
    if (!QFile::remove(path) && (info.isDir() || info.isJunction()) && isLink(info))
        QDir().rmdir(path);
}

std::optional<QString> writeFiles(const QString& dir, const QStringList& prefixes, int index,
                                  const QString& gateway, const QString& mode) {
    const QDir folder(dir);
    if (auto failed = writeWithoutLinks(folder.filePath(kAddFile), addScript(prefixes, index, gateway)))
        return failed;
    if (auto failed = writeWithoutLinks(folder.filePath(kDelFile), delScript(prefixes, index)))
        return failed;
    writeWithoutLinks(
        folder.filePath(kCtxFile),
        (gateway + QLatin1Char('|') + QString::number(index) + QLatin1Char('|') + mode).toUtf8());
    return std::nullopt;
}

} // namespace mirvalo::bypass
