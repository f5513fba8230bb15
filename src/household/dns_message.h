#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace mirvalo::dns {

// A domain name as its labels; a label may hold any bytes (service instance names hold blanks and
// dots of their own).
using Name = QList<QByteArray>;

enum Type : quint16 { A = 1, PTR = 12, SRV = 33 };

// Labels compared without regard to ASCII case, as DNS compares names.
bool sameName(const Name& a, const Name& b);
// "_mirvalo._tcp.local" → its labels; none for an empty label or one over 63 bytes.
std::optional<Name> nameFrom(const QString& dotted);
QString dotted(const Name& name);

struct Record {
    Name name;
    quint16 type = 0;
    quint16 rrClass = 0; // without the cache-flush bit
    quint32 ttl = 0;
    // PTR: the name pointed to; SRV: the target host.
    Name target;
    // SRV.
    quint16 priority = 0;
    quint16 weight = 0;
    quint16 port = 0;
    // A: the address, host byte order.
    quint32 ipv4 = 0;
};

struct Question {
    Name name;
    quint16 type = 0;
    quint16 qClass = 0; // without the unicast-response bit
};

struct Message {
    quint16 id = 0;
    quint16 flags = 0;
    bool isResponse() const { return (flags & 0x8000) != 0; }
    QList<Question> questions;
    // Answers, authority and additional records, in that order. PTR, SRV and A records come with
    // their data read; an A record whose data is not four bytes is left out; other types keep only
    // their header fields.
    QList<Record> records;
};

// Reads a message; none for anything malformed: a truncated header, record or name, a count that
// runs past the end, a label over 63 bytes, a name over 255, a compression pointer that does not
// point strictly before the previous one (loops, forward pointers), or a reserved label type.
std::optional<Message> parse(const QByteArray& bytes);

// A one-shot query for one name and type (class IN), with the unicast-response bit when asked; empty
// for a name that cannot be written.
QByteArray query(const Name& name, quint16 type, bool unicastResponse, quint16 id = 0);

} // namespace mirvalo::dns
