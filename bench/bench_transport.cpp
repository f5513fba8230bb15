// Cost of the transport's pure helpers that run on every failed request and every record.
#include "api/api_values.h"
#include "api/mirvalo_api.h"
#include "api/mirvalo_api_rules.h"

#include <QtTest>

using namespace mirvalo;

class BenchTransport : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void parseServerTime() {
        QBENCHMARK {
            (void)mirvalo::parseServerTime(QStringLiteral("2026-12-15T10:20:30.123+03:00"));
        }
    }
    void messageForDetail() {
        HttpResult failure;
        failure.response = HttpResponse{400, R"({"detail":"too_many_codes"})", {}};
        failure.error = HttpError{HttpError::Kind::BadResponse, HttpError::Cause::None, {}};
        QBENCHMARK {
            (void)failureMessage(failure);
        }
    }
};

QTEST_GUILESS_MAIN(BenchTransport)
#include "bench_transport.moc"
