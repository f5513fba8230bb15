/*
 * Suspends a coroutine until a network reply finishes or is destroyed, with both signals leading
 * to one shared Wake that resumes it a single time.
 */
#include "api/reply_end.h"

#include <QTimer>

namespace mirvalo {

struct ReplyEnd::Wake {
    std::coroutine_handle<> awaiting;
    QMetaObject::Connection finished;
    QMetaObject::Connection destroyed;
    bool fired = false;

    void fire(const std::shared_ptr<Wake>& self) {
        if (fired)
            return;
        fired = true;
        QObject::disconnect(finished);
        QObject::disconnect(destroyed);
        // Resuming from the event loop lets the signal emission unwind first, so the coroutine
        // does not run inside it. The captured pointer keeps this Wake alive until then.
        QTimer::singleShot(0, [self] { self->awaiting.resume(); });
    }
};

ReplyEnd::ReplyEnd(QNetworkReply* reply)
    : _reply(reply) {}

ReplyEnd::~ReplyEnd() {
    if (_wake) {
        QObject::disconnect(_wake->finished);
        QObject::disconnect(_wake->destroyed);
    }
}

bool ReplyEnd::await_ready() const noexcept {
    return !_reply || _reply->isFinished();
}

void ReplyEnd::await_suspend(std::coroutine_handle<> awaiting) {
    _wake = std::make_shared<Wake>();
    _wake->awaiting = awaiting;
    // Held weakly, so the connections do not prolong the Wake's life.
    const std::weak_ptr<Wake> weak = _wake;
    const auto fire = [weak] {
        if (const std::shared_ptr<Wake> wake = weak.lock())
            wake->fire(wake);
    };
    _wake->finished = QObject::connect(_reply.data(), &QNetworkReply::finished, fire);
    _wake->destroyed = QObject::connect(_reply.data(), &QObject::destroyed, fire);
}

} // namespace mirvalo
