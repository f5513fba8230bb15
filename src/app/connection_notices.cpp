/*
 * Turns the engine's events into notices for the user and limits how often they appear. onEvent()
 * filters and classifies an event, tell() shows the notice at once or parks it while the gap timer
 * runs, and gapEnded() shows the parked one. The number of the session the user last started
 * separates that session's outcome from those the engine began itself.
 */
#include "app/connection_notices.h"

#include "i18n/mstrings.h"
#include "platform/key_value_store.h"

namespace mirvalo {

namespace {

// The result becomes part of a string key, so it must match the text table: fellBack leads to
// balloon.fellBackTitle and balloon.fellBackBody. With no default case, the compiler can warn
// about an enumerator that is not handled.
QString keyPart(ConnectionNotices::Notice notice) {
    switch (notice) {
    case ConnectionNotices::Notice::up:
        return QStringLiteral("up");
    case ConnectionNotices::Notice::dropped:
        return QStringLiteral("dropped");
    case ConnectionNotices::Notice::reconnected:
        return QStringLiteral("reconnected");
    case ConnectionNotices::Notice::fellBack:
        return QStringLiteral("fellBack");
    case ConnectionNotices::Notice::gaveUp:
        break;
    }
    return QStringLiteral("gaveUp");
}

// An empty key stands for no reason, and text() then gives the body alone.
QString reasonKey(ConnectionEvent::Reason reason) {
    return reason == ConnectionEvent::Reason::none
               ? QString()
               : QStringLiteral("reason.") + ConnectionEvent::reasonName(reason);
}

} // namespace

bool ConnectionNotices::enabled(const KeyValueStore& settings) {
    return settings.boolean(kEnabledKey).value_or(true);
}

ConnectionNotices::ConnectionNotices(KeyValueStore& settings, const Timing& timing, Balloon balloon,
                                     QObject* parent)
    : QObject(parent)
    , _settings(settings)
    , _balloon(std::move(balloon)) {
    _gap.setSingleShot(true);
    _gap.setInterval(timing.connectionNoticeGap);
    connect(&_gap, &QTimer::timeout, this, &ConnectionNotices::gapEnded);
}

void ConnectionNotices::onEvent(const ConnectionEvent& event) {
    using Kind = ConnectionEvent::Kind;
    using Reason = ConnectionEvent::Reason;
    // _userSession starts at -1 and changes only on a connect without a reason. If the user starts
    // session 7 and the engine then starts 8 with a reason, 7 comes up quietly and 8 is told.
    const bool users = event.session == _userSession;
    const QString reason = reasonKey(event.reason);
    switch (event.kind) {
    case Kind::connectStarted:
        if (event.reason == Reason::none) {
            _userSession = event.session;
        }
        return;
    case Kind::connected:
        if (!users) {
            tell(Notice::up);
        }
        return;
    case Kind::reconnected:
        // A fallback is told once it carries traffic (or as a give-up when it does not).
        if (!event.ok) {
            tell(Notice::gaveUp, reason);
        } else if (event.reason == Reason::nextEntry || event.reason == Reason::tierOne ||
                   event.reason == Reason::tierTwo) {
            tell(Notice::fellBack);
        } else {
            tell(Notice::reconnected);
        }
        return;
    // Both kinds carry the no-traffic text, whatever reason the event itself holds.
    case Kind::watchdogReconnect:
    case Kind::watchdogNoTraffic:
        tell(Notice::dropped, QStringLiteral("reason.noTraffic"));
        return;
    case Kind::gaveUp:
        tell(Notice::gaveUp, reason);
        return;
    case Kind::failed:
        if (!users) {
            tell(Notice::gaveUp, reason);
        }
        return;
    case Kind::disconnected:
        // The listed reasons stay silent; a reason not named here, including one added later, is
        // told as a drop.
        switch (event.reason) {
        case Reason::none:
        case Reason::userAsked:
        case Reason::signOut:
        case Reason::countrySwitch:
        case Reason::engine:
            // Asked for, or the first half of the engine's own reconnect (told when it is done).
            return;
        default:
            tell(Notice::dropped, reason);
            return;
        }
    default:
        return;
    }
}

// A newer notice overwrites a parked one. With a gap of 30 s, a drop at 0 s shows, a reconnect at
// 5 s and a drop at 8 s wait, and only the second drop shows at 30 s, starting a new gap.
void ConnectionNotices::tell(Notice notice, const QString& reasonKey) {
    if (!enabled(_settings)) {
        return;
    }
    const Pending pending{notice, reasonKey};
    if (_gap.isActive()) {
        _pending = pending;
        return;
    }
    show(pending);
}

void ConnectionNotices::show(const Pending& pending) {
    // Started before the callback, so a tell() made from inside the balloon call has to wait too.
    _gap.start();
    if (_balloon) {
        _balloon(title(pending.notice), text(pending.notice, pending.reasonKey));
    }
}

void ConnectionNotices::gapEnded() {
    if (!_pending) {
        return;
    }
    // Copied and cleared first, so that a notice parked while show() runs is not wiped. If the
    // switch is off by now, the waiting notice is discarded, not kept for later.
    const Pending pending = *_pending;
    _pending.reset();
    // The switch may have gone off while it waited.
    if (enabled(_settings)) {
        show(pending);
    }
}

QString ConnectionNotices::title(Notice notice) {
    return mt(QStringLiteral("balloon.%1Title").arg(keyPart(notice)));
}

QString ConnectionNotices::text(Notice notice, const QString& reasonKey) {
    const QString body = mt(QStringLiteral("balloon.%1Body").arg(keyPart(notice)));
    if (reasonKey.isEmpty()) {
        return body;
    }
    // The reason first: it is what the user did not know.
    return mt(reasonKey) + QLatin1Char(' ') + body;
}

} // namespace mirvalo
