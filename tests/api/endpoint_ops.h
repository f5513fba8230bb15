#pragma once

#include "api_fixture.h"

#include <functional>

namespace mirvalo::test {

// Every operation of the client, run with fixed arguments, its outcome written as a short text so
// that tables can name what they expect ("none", "ok", "err:<message>", "account:7", …).
struct EndpointOp {
    QString name;
    QByteArray method;
    QString path; // the request it makes
    std::function<QString(MirvaloApi&)> run;
};

const QList<EndpointOp>& endpointOps();
const EndpointOp& endpointOp(const QString& name);

// Outcome texts.
QString outcome(const AuthResult& r);
QString errText(const QString& message);

} // namespace mirvalo::test
