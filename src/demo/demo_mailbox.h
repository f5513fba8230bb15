#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

namespace mirvalo {

// One letter the demo service sent.
struct DemoLetter {
    QString to;
    QString subject;
    QString body;
    QDateTime sent;
};

// Where the demo service's letters go instead of the internet: a page of the service lists them,
// so a person trying the demo reads the codes there.
class DemoMailbox {
public:
    void send(const QString& to, const QString& subject, const QString& body);
    const QList<DemoLetter>& letters() const { return _letters; }
    // The last run of six digits in the newest letter to `to` (any case); empty when there is none.
    QString lastCode(const QString& to) const;
    // The letters, newest first, as an HTML page; only those to `to` when it is given. Every text is
    // escaped: addresses and bodies come from whoever typed them.
    QByteArray page(const QString& to = {}) const;

private:
    QList<DemoLetter> _letters;
};

} // namespace mirvalo
