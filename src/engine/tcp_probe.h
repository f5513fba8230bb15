#pragma once

#include "platform/timing.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

namespace mirvalo {

// Whether a TCP connection to host:port opens within `limit`; it is closed at once.
QCoro::Task<bool> tcpOpens(QString host, quint16 port, Ms limit);

// What a raw request over TCP brought back.
struct TcpAnswer {
    QByteArray data;
    QString error; // empty when the exchange went as asked
    bool ok() const { return error.isEmpty(); }
};

// Connects within `connectLimit`, sends `request` and reads: the first chunk of the answer, or with
// `wholeAnswer` everything until the peer closes. Either must arrive within `readLimit`, and an answer
// longer than `maxBytes` fails. The socket is gone when this ends.
QCoro::Task<TcpAnswer> tcpExchange(QString host, quint16 port, QByteArray request, Ms connectLimit,
                                   Ms readLimit, bool wholeAnswer, qint64 maxBytes = 64 * 1024);

} // namespace mirvalo
