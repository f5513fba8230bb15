#include <QtTest>

class TestTransport : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void placeholder() {}
};

QTEST_GUILESS_MAIN(TestTransport)
#include "test_transport.moc"
