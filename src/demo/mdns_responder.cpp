/*
 * Answers DNS questions about a list of announced devices over UDP on the loopback address.
 * onReadable parses each datagram and logs its questions in `asked`; answer builds the records
 * that fit a question, and response turns them into bytes through the put helpers. A `script`
 * takes the place of answer, while the parsing and the log stay the same. `devices` is read anew
 * for each question, so changes to it show in the next answer.
 */
#include "demo/mdns_responder.h"

#include <QHostAddress>
#include <QNetworkDatagram>

namespace mirvalo {

namespace {

// High byte first, the byte order of DNS.
void putU16(QByteArray& out, quint16 v) {
    out.append(char(v >> 8));
    out.append(char(v & 0xFF));
}

// Writes a length byte before each label and a zero at the end: "tavrin-77.local" becomes 9,
// "tavrin-77", 5, "local", 0. Lengths are not checked, so a label must keep to the 63 bytes DNS
// allows.
void putName(QByteArray& out, const dns::Name& name) {
    for (const QByteArray& label : name) {
        out.append(char(label.size()));
        out.append(label);
    }
    out.append('\0');
}

void putRecord(QByteArray& out, const dns::Record& r) {
    putName(out, r.name);
    putU16(out, r.type);
    putU16(out, quint16(0x8000 | r.rrClass)); // cache flush, as responders mark unique records
    putU16(out, quint16(r.ttl >> 16));
    putU16(out, quint16(r.ttl & 0xFFFF));
    // The length goes in front of the data, so the data is built apart and measured first.
    QByteArray data;
    switch (r.type) {
    case dns::PTR:
        putName(data, r.target);
        break;
    case dns::SRV:
        putU16(data, r.priority);
        putU16(data, r.weight);
        putU16(data, r.port);
        putName(data, r.target);
        break;
    case dns::A:
        putU16(data, quint16(r.ipv4 >> 16));
        putU16(data, quint16(r.ipv4 & 0xFFFF));
        break;
    default:
        break;
    }
    putU16(out, quint16(data.size()));
    out.append(data);
}

dns::Record record(dns::Name name, quint16 type) {
    dns::Record r;
    r.name = std::move(name);
    r.type = type;
    // Class 1 is the Internet class; the lifetime below is in seconds.
    r.rrClass = 1;
    r.ttl = 120;
    return r;
}

} // namespace

// A service name that does not parse leaves _service empty instead of failing.
MdnsResponder::MdnsResponder(QString service, QObject* parent)
    : QObject(parent)
    , _service(dns::nameFrom(service).value_or(dns::Name{})) {
    connect(&_socket, &QUdpSocket::readyRead, this, &MdnsResponder::onReadable);
}

bool MdnsResponder::listen(quint16 port) {
    return _socket.bind(QHostAddress::LocalHost, port);
}

QByteArray MdnsResponder::response(const QList<dns::Record>& answers, const QList<dns::Record>& additional) {
    QByteArray out;
    // The header is six 16-bit fields: id, flags, then the counts of questions, answers, authority
    // records and additional records. The counts must match the records written below.
    putU16(out, 0);
    putU16(out, 0x8400); // an authoritative response
    putU16(out, 0);
    putU16(out, quint16(answers.size()));
    putU16(out, 0);
    putU16(out, quint16(additional.size()));
    for (const dns::Record& r : answers) {
        putRecord(out, r);
    }
    for (const dns::Record& r : additional) {
        putRecord(out, r);
    }
    return out;
}

dns::Name MdnsResponder::instanceName(const Device& device) const {
    // The instance is one label, spaces and dots included; splitting it at dots would give a
    // different name.
    dns::Name name{device.instance.toUtf8()};
    name.append(_service);
    return name;
}

// A pointer question collects one answer per device, while service and address questions pick out
// the devices whose name matches. The result is empty when nothing fits, and onReadable then sends
// nothing.
QByteArray MdnsResponder::answer(const dns::Name& name, quint16 type) const {
    QList<dns::Record> answers;
    QList<dns::Record> extra;
    for (const Device& device : devices) {
        const dns::Name instance = instanceName(device);
        const dns::Name host = dns::nameFrom(device.hostName).value_or(dns::Name{});
        dns::Record srv = record(instance, dns::SRV);
        srv.port = device.port;
        srv.target = host;
        dns::Record a = record(host, dns::A);
        a.ipv4 = QHostAddress(device.address).toIPv4Address();
        if (type == dns::PTR && dns::sameName(name, _service)) {
            dns::Record ptr = record(_service, dns::PTR);
            ptr.target = instance;
            answers.append(ptr);
            if (additional) {
                extra << srv << a;
            }
        } else if (type == dns::SRV && dns::sameName(name, instance)) {
            answers.append(srv);
        } else if (type == dns::A && dns::sameName(name, host)) {
            answers.append(a);
        }
    }
    return answers.isEmpty() ? QByteArray() : response(answers, extra);
}

void MdnsResponder::onReadable() {
    while (_socket.hasPendingDatagrams()) {
        const QNetworkDatagram datagram = _socket.receiveDatagram(9000);
        // Only this machine is ever answered.
        if (!datagram.senderAddress().isLoopback()) {
            continue;
        }
        const QByteArray query = datagram.data();
        const std::optional<dns::Message> message = dns::parse(query);
        // Responses are skipped, so answers from another responder do not set off answers here.
        if (!message || message->isResponse()) {
            continue;
        }
        QList<QByteArray> replies;
        for (const dns::Question& q : message->questions) {
            asked.append({dns::dotted(q.name), q.type});
            if (!script) {
                // Each question gets its own datagram, even when several came in one query.
                replies.append(answer(q.name, q.type));
            }
        }
        if (script) {
            // Called once per query datagram, however many questions it holds.
            replies = script(query);
        }
        for (const QByteArray& reply : replies) {
            if (!reply.isEmpty()) {
                _socket.writeDatagram(reply, datagram.senderAddress(), quint16(datagram.senderPort()));
            }
        }
    }
}

} // namespace mirvalo
