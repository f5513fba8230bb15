/*
 * Runs the support page: it loads the FAQ, sends messages through the support queue and opens the
 * other contact channels. The network work sits in coroutines that nobody awaits; they report back
 * through small setters that signal only real changes. The model or its services may be gone when
 * a coroutine resumes, so each one holds guarded pointers and checks them before touching members.
 * Services have to be set before start() has an effect.
 */
#include "ui/screens/support_model.h"

#include "content/app_version.h"
#include "content/faq_store.h"
#include "content/support_queue.h"
#include "i18n/lang_controller.h"
#include "i18n/mstrings.h"
#include "ui/screens/support_services.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QVariantMap>

namespace mirvalo {

namespace {

// Cut at `length` without splitting a surrogate pair.
QString cut(const QString& text, qsizetype length) {
    // Lengths count UTF-16 units, so an emoji outside the basic plane takes two. With a limit of 5
    // and such an emoji at units 5 and 6, the result has 4 units.
    if (text.size() <= length) {
        return text;
    }
    QString head = text.left(length);
    if (!head.isEmpty() && head.back().isHighSurrogate()) {
        head.chop(1);
    }
    return head;
}

} // namespace

// The built-in FAQ fills the list before any services are set. `unsaved` is computed from the
// message and the sending flag, so a change of either has to announce it too.
SupportModel::SupportModel(QObject* parent)
    : QObject(parent)
    , _faq(FaqStore::builtIn()) {
    connect(this, &SupportModel::messageChanged, this, &SupportModel::unsavedChanged);
    connect(this, &SupportModel::sendingChanged, this, &SupportModel::unsavedChanged);
}

void SupportModel::setServices(SupportServices* services) {
    if (services == _services) {
        return;
    }
    // The null signal and slot drop every connection from the old objects to this model; otherwise
    // a replaced queue or language controller would go on driving the page.
    if (_services) {
        QObject::disconnect(&_services->lang(), nullptr, this, nullptr);
        QObject::disconnect(&_services->queue(), nullptr, this, nullptr);
    }
    _services = services;
    if (_services) {
        // Connected here and not in start(), so a language change loads the FAQ even before the
        // page has been started.
        QObject::connect(&_services->lang(), &LangController::changed, this, [this] { _loadFaq(); });
        QObject::connect(&_services->queue(), &SupportQueue::flushed, this, &SupportModel::_onFlushed);
    }
    Q_EMIT servicesChanged();
}

void SupportModel::setMessage(const QString& message) {
    const QString bounded = cut(message, maxLength());
    if (bounded != _message) {
        _message = bounded;
        Q_EMIT messageChanged();
    } else if (bounded.size() != message.size()) {
        // The view holds more than was taken: tell it to show what was.
        Q_EMIT messageChanged();
    }
}

int SupportModel::maxLength() const {
    return int(SupportQueue::kMaxTextLength);
}

bool SupportModel::atLimit() const {
    return _message.size() >= maxLength();
}

QVariantList SupportModel::faqModel() const {
    QVariantList list;
    list.reserve(_faq.size());
    for (const FaqItem& item : _faq) {
        list.append(QVariantMap{{QStringLiteral("q"), item.q}, {QStringLiteral("a"), item.a}});
    }
    return list;
}

void SupportModel::start() {
    // Without services nothing is marked as started, so a later call can still do the work. Once
    // started, a change of services does not run it again.
    if (_started || !_services) {
        return;
    }
    _started = true;
    const QString version = appVersionShort(_services->system());
    if (version != _version) {
        _version = version;
        Q_EMIT versionChanged();
    }
    // Neither task is awaited: each runs to its first suspension and returns, so the flush does
    // not wait for the FAQ's download.
    _loadFaq();
    _flushQueue();
}

QCoro::Task<void> SupportModel::_loadFaq() {
    QPointer<SupportModel> self(this);
    QPointer<SupportServices> services = _services;
    if (!services) {
        co_return;
    }
    // Taken before the wait, to be compared with the language in force afterwards.
    const QString lang = services->lang().code();
    // Shown at once, so the list is not empty or in the old language while the refresh runs; a
    // failed refresh leaves it in place.
    _setFaq(services->faq().cachedOrBuiltIn());
    const std::optional<QList<FaqItem>> fresh = co_await services->faq().refresh(services->api());
    // An answer for a language no longer in force is dropped; the newer load shows its own.
    if (!self || !services || services != _services || !fresh || services->lang().code() != lang) {
        co_return;
    }
    _setFaq(*fresh);
}

QCoro::Task<void> SupportModel::_flushQueue() {
    QPointer<SupportModel> self(this);
    QPointer<SupportServices> services = _services;
    if (!services) {
        co_return;
    }
    // "Sent: n" comes through the queue's own signal, so a flush that another part of the client
    // started meanwhile reports here as well.
    co_await services->queue().flush(services->api());
    // `self` guards the member call below, `services` the queue it reads.
    if (!self || !services) {
        co_return;
    }
    _setQueued(services->queue().pendingCount());
}

void SupportModel::_onFlushed(int delivered) {
    if (!_services) {
        return;
    }
    // The count is read from the queue again, not reduced by `delivered`, so it also covers
    // messages stored meanwhile.
    _setQueued(_services->queue().pendingCount());
    _setNotice(mt(QStringLiteral("support.flushed"), {{QStringLiteral("n"), QString::number(delivered)}}));
}

void SupportModel::send() {
    const QString text = _message.trimmed();
    if (_sending || text.isEmpty() || !_services) {
        return;
    }
    _send(text);
}

// `text` is taken by value: the coroutine outlives the call in send(), whose local string would be
// gone after the first suspension.
QCoro::Task<void> SupportModel::_send(QString text) {
    QPointer<SupportModel> self(this);
    QPointer<SupportServices> services = _services;
    // Set before the wait, so that a second send() returns early while this one runs.
    _setSending(true);
    _setNotice({});
    const std::optional<QString> version = _version;
    const SupportQueue::Outcome outcome = co_await services->queue().send(services->api(), text, version);
    if (!self) {
        co_return;
    }
    // Only the count needs the services; the outcome is already here and is shown even if they
    // have gone.
    if (services) {
        _setQueued(services->queue().pendingCount());
    }
    if (!outcome.delivered && !outcome.stored) {
        // Neither sent nor saved: the text stays where the user can send it again.
        _setSending(false);
        _setNotice(mt(QStringLiteral("acct.failedRetry")), true);
        co_return;
    }
    // Gone from the field before the send ends, so that its end shows nothing left unsent.
    setMessage(QString());
    _setSending(false);
    // Not delivered at this point means stored: the message waits in the queue and the notice says
    // so.
    _setNotice(mt(outcome.delivered ? QStringLiteral("support.sent") : QStringLiteral("support.offline")));
}

void SupportModel::openTelegram() {
    if (!_services) {
        return;
    }
    // A successful opening also withdraws a link offered after an earlier failure.
    if (_services->openBot()) {
        _unopened.clear();
    } else if (_services->clipboard() != nullptr) {
        // Trying again would fail the same way: the link goes where the user can take it.
        _unopened.offer(_services->botLink(), _services->clipboard());
    } else {
        _setNotice(mt(QStringLiteral("acct.failedRetry")), true);
    }
}

void SupportModel::openEmail() {
    if (_services && !_services->openMail()) {
        _setNotice(mt(QStringLiteral("acct.failedRetry")), true);
    }
}

QString SupportModel::pasteFit(int room) const {
    const QClipboard* clipboard = QGuiApplication::clipboard();
    // `room` counts UTF-16 units, as in cut(): with room for 1, a clipboard starting with a
    // two-unit emoji gives an empty string.
    if (clipboard == nullptr || room <= 0) {
        return {};
    }
    return cut(clipboard->text(), room);
}

void SupportModel::_setSending(bool sending) {
    if (sending != _sending) {
        _sending = sending;
        Q_EMIT sendingChanged();
    }
}

void SupportModel::_setNotice(const QString& notice, bool failed) {
    // The flag is compared as well, since the same text may turn from a plain result into a
    // failure. Callers that leave `failed` out clear it.
    if (notice != _notice || failed != _noticeFailed) {
        _notice = notice;
        _noticeFailed = failed;
        Q_EMIT noticeChanged();
    }
}

void SupportModel::_setQueued(int queued) {
    if (queued != _queued) {
        _queued = queued;
        Q_EMIT queuedChanged();
    }
}

void SupportModel::_setFaq(const QList<FaqItem>& faq) {
    // A refresh that brings the entries already shown does not make the view rebuild its list.
    if (faq != _faq) {
        _faq = faq;
        Q_EMIT faqChanged();
    }
}

} // namespace mirvalo
