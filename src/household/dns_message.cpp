/*
 * Reads DNS messages from their wire form, writes one-question queries, and converts names between
 * dotted text and label lists. parse walks the buffer through one Reader: the header, the
 * questions, then the three record sections as a single list. The position is an int that the
 * caller owns and each successful read advances, so the order of the reads is the message layout.
 * Malformed input gives none for the whole message, while an A record of the wrong length is
 * dropped alone. Nothing is kept between calls.
 */
#include "household/dns_message.h"

namespace mirvalo::dns {

namespace {

constexpr int kHeaderSize = 12;
constexpr int kMaxLabel = 63;
constexpr int kMaxName = 255; // on the wire: length bytes and the closing zero included

// Bounds-checked reads over a buffer it does not own: the QByteArray must outlive the Reader and
// stay unchanged. Positions count from the start of the message, as compression pointers do, so a
// Reader must be given the whole message and not a slice.
class Reader {
public:
    explicit Reader(const QByteArray& bytes)
        : _data(reinterpret_cast<const uchar*>(bytes.constData()))
        , _size(int(bytes.size())) {}

    int size() const { return _size; }

    // Big-endian: the bytes 0x01 0x2C give 300. On failure `at` stays where it was.
    std::optional<quint16> u16(int& at) const {
        if (at < 0 || at + 2 > _size) {
            return std::nullopt;
        }
        const quint16 v = quint16((_data[at] << 8) | _data[at + 1]);
        at += 2;
        return v;
    }

    // When only the second half is missing, `at` has already moved by two, so a caller must stop
    // on none and not read on.
    std::optional<quint32> u32(int& at) const {
        const std::optional<quint16> hi = u16(at);
        const std::optional<quint16> lo = hi ? u16(at) : std::nullopt;
        if (!lo) {
            return std::nullopt;
        }
        return (quint32(*hi) << 16) | *lo;
    }

    // The name at `at`, which moves past it (past the first pointer when there is one).
    std::optional<Name> name(int& at) const {
        Name labels;
        int pos = at;
        int wire = 1; // the closing zero
        bool jumped = false;
        // Every pointer must point strictly before the one followed last: no loop, no forward jump.
        int bound = at;
        for (;;) {
            if (pos < 0 || pos >= _size) {
                return std::nullopt;
            }
            const uchar len = _data[pos];
            // The top two bits choose the form: 11 is a pointer, 00 a plain length, and the other
            // two patterns are refused below.
            if ((len & 0xC0) == 0xC0) {
                if (pos + 1 >= _size) {
                    return std::nullopt;
                }
                // The offset has 14 bits: 0xC0 0x0C points to 12, the first byte after the header.
                const int target = ((len & 0x3F) << 8) | _data[pos + 1];
                if (target >= bound) {
                    return std::nullopt;
                }
                // In the record the name ends at its first pointer, so later jumps must not move
                // `at`.
                if (!jumped) {
                    at = pos + 2;
                    jumped = true;
                }
                // The bound shrinks with each jump, which is what ends the walk: after a jump to
                // 40 the next pointer must aim below 40.
                bound = target;
                pos = target;
                continue;
            }
            if ((len & 0xC0) != 0) {
                return std::nullopt;
            }
            if (len == 0) {
                if (!jumped) {
                    at = pos + 1;
                }
                return labels;
            }
            if (len > kMaxLabel || pos + 1 + len > _size) {
                return std::nullopt;
            }
            // Labels reached through pointers count too, so the limit holds for the expanded name.
            // "_mirvalo._tcp.local" comes to 1 + 9 + 5 + 6 = 21.
            wire += 1 + len;
            if (wire > kMaxName) {
                return std::nullopt;
            }
            labels.append(QByteArray(reinterpret_cast<const char*>(_data + pos + 1), len));
            pos += 1 + len;
        }
    }

private:
    const uchar* _data;
    int _size;
};

// Folds only A to Z; other bytes, UTF-8 sequences included, must match exactly.
bool sameLabel(const QByteArray& a, const QByteArray& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (qsizetype i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'A' && x <= 'Z') {
            x = char(x - 'A' + 'a');
        }
        if (y >= 'A' && y <= 'Z') {
            y = char(y - 'A' + 'a');
        }
        if (x != y) {
            return false;
        }
    }
    return true;
}

void putU16(QByteArray& out, quint16 v) {
    out.append(char(v >> 8));
    out.append(char(v & 0xFF));
}

} // namespace

bool sameName(const Name& a, const Name& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (!sameLabel(a[i], b[i])) {
            return false;
        }
    }
    return true;
}

// Lengths are in UTF-8 bytes, not characters. A trailing dot makes an empty last label and so
// gives none. The total length is not checked here but in query().
std::optional<Name> nameFrom(const QString& text) {
    Name name;
    for (const QString& label : text.split(QLatin1Char('.'))) {
        const QByteArray bytes = label.toUtf8();
        if (bytes.isEmpty() || bytes.size() > kMaxLabel) {
            return std::nullopt;
        }
        name.append(bytes);
    }
    return name;
}

// Not reversible for a label with a dot of its own: nameFrom() would split it in two.
QString dotted(const Name& name) {
    QStringList parts;
    for (const QByteArray& label : name) {
        parts.append(QString::fromUtf8(label));
    }
    return parts.join(QLatin1Char('.'));
}

std::optional<Message> parse(const QByteArray& bytes) {
    const Reader r(bytes);
    if (r.size() < kHeaderSize) {
        return std::nullopt;
    }
    int at = 0;
    Message m;
    // The size check above covers all twelve header bytes, so these reads cannot come back empty.
    m.id = *r.u16(at);
    m.flags = *r.u16(at);
    const int qd = *r.u16(at);
    int records = 0;
    for (int section = 0; section < 3; ++section) {
        records += *r.u16(at); // answers, authority, additional
    }
    for (int i = 0; i < qd; ++i) {
        std::optional<Name> name = r.name(at);
        // Each read runs only if the one before it succeeded, so testing the last one covers them
        // all.
        const std::optional<quint16> type = name ? r.u16(at) : std::nullopt;
        const std::optional<quint16> cls = type ? r.u16(at) : std::nullopt;
        if (!cls) {
            return std::nullopt;
        }
        m.questions.append(Question{std::move(*name), *type, quint16(*cls & 0x7FFF)});
    }
    for (int i = 0; i < records; ++i) {
        Record rec;
        std::optional<Name> name = r.name(at);
        const std::optional<quint16> type = name ? r.u16(at) : std::nullopt;
        const std::optional<quint16> cls = type ? r.u16(at) : std::nullopt;
        const std::optional<quint32> ttl = cls ? r.u32(at) : std::nullopt;
        const std::optional<quint16> length = ttl ? r.u16(at) : std::nullopt;
        if (!length || at + *length > r.size()) {
            return std::nullopt;
        }
        rec.name = std::move(*name);
        rec.type = *type;
        rec.rrClass = *cls & 0x7FFF;
        rec.ttl = *ttl;
        const int start = at;
        const int end = at + *length;
        // The next record starts where the length says, however much of the data is read below;
        // `data` is a separate position for that.
        at = end;
        int data = start;
        bool keep = true;
        switch (rec.type) {
        case PTR: {
            std::optional<Name> target = r.name(data);
            // The target may point back to earlier bytes, but its own bytes must not run on into
            // the next record.
            if (!target || data > end) {
                return std::nullopt;
            }
            rec.target = std::move(*target);
            break;
        }
        case SRV: {
            const std::optional<quint16> priority = r.u16(data);
            const std::optional<quint16> weight = priority ? r.u16(data) : std::nullopt;
            const std::optional<quint16> port = weight ? r.u16(data) : std::nullopt;
            // With a length under six the numbers above were read beyond this record, so the name
            // is not tried.
            std::optional<Name> target = port && data <= end ? r.name(data) : std::nullopt;
            if (!target || data > end) {
                return std::nullopt;
            }
            rec.priority = *priority;
            rec.weight = *weight;
            rec.port = *port;
            rec.target = std::move(*target);
            break;
        }
        case A: {
            if (*length != 4) {
                keep = false;
                break;
            }
            rec.ipv4 = *r.u32(data);
            break;
        }
        default:
            break;
        }
        if (keep) {
            m.records.append(std::move(rec));
        }
    }
    return m;
}

// The name is written in full, without compression. An empty result means failure, so callers test
// for it before sending.
QByteArray query(const Name& name, quint16 type, bool unicastResponse, quint16 id) {
    QByteArray out;
    putU16(out, id);
    putU16(out, 0); // a standard query
    putU16(out, 1);
    putU16(out, 0);
    putU16(out, 0);
    putU16(out, 0);
    int wire = 1;
    for (const QByteArray& label : name) {
        if (label.isEmpty() || label.size() > kMaxLabel) {
            return {};
        }
        wire += 1 + int(label.size());
        if (wire > kMaxName) {
            return {};
        }
        out.append(char(label.size()));
        out.append(label);
    }
    out.append('\0');
    putU16(out, type);
    // The top bit of the class field asks for a unicast answer; the rest is class 1.
    putU16(out, quint16(unicastResponse ? 0x8001 : 0x0001));
    return out;
}

} // namespace mirvalo::dns
