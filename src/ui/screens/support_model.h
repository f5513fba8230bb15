#pragma once

#include "api/faq_item.h"
#include "platform/link_fallback.h"
#include "ui/screens/support_services.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqml.h>

namespace mirvalo {

// The support page: the message form that works offline through the support queue, the FAQ in the
// language in force, and the other ways to reach support. Opening it (`start`) loads the FAQ,
// flushes the queue and reads the version side by side; a language change reloads the FAQ.
class SupportModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(SupportServices* services READ services WRITE setServices NOTIFY servicesChanged)
    Q_PROPERTY(QString version READ version NOTIFY versionChanged)
    // The text being written; longer text than `maxLength` is cut there.
    Q_PROPERTY(QString message READ message WRITE setMessage NOTIFY messageChanged)
    Q_PROPERTY(int maxLength READ maxLength CONSTANT)
    Q_PROPERTY(bool atLimit READ atLimit NOTIFY messageChanged)
    Q_PROPERTY(bool sending READ sending NOTIFY sendingChanged)
    // A message is typed and not on its way: leaving the page asks first.
    Q_PROPERTY(bool unsaved READ unsaved NOTIFY unsavedChanged)
    // The last result line, empty when none; `noticeFailed` when the message went nowhere.
    Q_PROPERTY(QString notice READ notice NOTIFY noticeChanged)
    Q_PROPERTY(bool noticeFailed READ noticeFailed NOTIFY noticeChanged)
    Q_PROPERTY(int queued READ queued NOTIFY queuedChanged)
    // [{q, a}] in the language in force.
    Q_PROPERTY(QVariantList faq READ faqModel NOTIFY faqChanged)
    // The support bot's link when the system could not open it, to be copied.
    Q_PROPERTY(LinkFallback* unopened READ unopened CONSTANT)
public:
    explicit SupportModel(QObject* parent = nullptr);

    SupportServices* services() const { return _services.data(); }
    void setServices(SupportServices* services);
    QString version() const { return _version; }
    QString message() const { return _message; }
    void setMessage(const QString& message);
    int maxLength() const;
    bool atLimit() const;
    bool sending() const { return _sending; }
    bool unsaved() const { return !_sending && !_message.trimmed().isEmpty(); }
    QString notice() const { return _notice; }
    bool noticeFailed() const { return _noticeFailed; }
    int queued() const { return _queued; }
    const QList<FaqItem>& faq() const { return _faq; }
    QVariantList faqModel() const;
    LinkFallback* unopened() { return &_unopened; }

    // The page opened: the three opening tasks (once).
    Q_INVOKABLE void start();
    // Sends the trimmed message; nothing for a blank one or while a send runs.
    Q_INVOKABLE void send();
    Q_INVOKABLE void openTelegram();
    Q_INVOKABLE void openEmail();
    // As much of the clipboard's text as fits `room` characters, for a paste into the input.
    Q_INVOKABLE QString pasteFit(int room) const;

Q_SIGNALS:
    void servicesChanged();
    void versionChanged();
    void messageChanged();
    void unsavedChanged();
    void sendingChanged();
    void noticeChanged();
    void queuedChanged();
    void faqChanged();

private:
    QCoro::Task<void> _loadFaq();
    QCoro::Task<void> _flushQueue();
    QCoro::Task<void> _send(QString text);
    void _setSending(bool sending);
    void _setNotice(const QString& notice, bool failed = false);
    void _setQueued(int queued);
    void _setFaq(const QList<FaqItem>& faq);
    void _onFlushed(int delivered);

    QPointer<SupportServices> _services;
    LinkFallback _unopened;
    QString _version = QStringLiteral("1.0.0");
    QString _message;
    bool _sending = false;
    QString _notice;
    bool _noticeFailed = false;
    int _queued = 0;
    QList<FaqItem> _faq;
    bool _started = false;
};

} // namespace mirvalo
