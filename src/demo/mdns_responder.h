#pragma once

#include "household/dns_message.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUdpSocket>
#include <functional>

namespace mirvalo {

// An mDNS responder on 127.0.0.1 for the demo world and the tests: answers one-shot queries for the
// devices it announces (pointer, service and address records), by unicast to the asking port.
class MdnsResponder final : public QObject {
    Q_OBJECT
public:
    struct Device {
        QString instance; // "Tavrin Living room"
        QString hostName; // "tavrin-77.local"
        QString address;  // IPv4
        quint16 port = 80;
    };

    explicit MdnsResponder(QString service = QStringLiteral("_mirvalo._tcp.local"),
                           QObject* parent = nullptr);

    // Binds 127.0.0.1 (port 0: any free port).
    bool listen(quint16 port = 0);
    quint16 port() const { return _socket.localPort(); }

    QList<Device> devices;
    // A pointer's answer also carries the service and address records, as responders do.
    bool additional = true;
    // When set, sends these datagrams instead of the answer (garbage, truncations, silence).
    std::function<QList<QByteArray>(const QByteArray& query)> script;
    // What was asked: the name and the type of each question.
    QList<QPair<QString, quint16>> asked;

    // A response carrying `answers`, then `additional`, without name compression.
    static QByteArray response(const QList<dns::Record>& answers, const QList<dns::Record>& additional = {});

private:
    void onReadable();
    QByteArray answer(const dns::Name& name, quint16 type) const;
    dns::Name instanceName(const Device& device) const;

    dns::Name _service;
    QUdpSocket _socket;
};

} // namespace mirvalo
