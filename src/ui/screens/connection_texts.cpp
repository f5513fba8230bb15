/*
 * Turns engine values (events, durations, byte counts, exit states, self-test results) into the
 * words the screens show. The functions keep no state: each looks its text up through mt() at the
 * time of the call, so a caller must ask again after the language changes. Most keys are fixed,
 * but those of steps and reasons are built from the engine's names, so renaming one there also
 * means renaming its key in the table.
 */
#include "ui/screens/connection_texts.h"

#include "i18n/mstrings.h"

#include <QLocale>

namespace mirvalo {

namespace {

// Only Russian and English are told apart; any other code gets English number formatting. It
// decides the decimal sign, so 1.2 is written "1,2" in Russian.
QLocale locale() {
    return QLocale(activeLanguageCode() == QLatin1String("ru") ? QLocale::Russian : QLocale::English);
}

// The text of `key`, or empty when the table has none.
QString known(const QString& key) {
    // mt() giving the key back unchanged is taken as the sign of a missing text, so a key must
    // never be its own translation.
    const QString text = mt(key);
    return text == key ? QString() : text;
}

} // namespace

QString connectionStepText(const ConnectionEvent& event) {
    const QString kind = ConnectionEvent::kindName(event.kind);
    // A failed step first looks for its own "Failed" text. Kinds without one fall through to the
    // ordinary step text, so the row is never left blank for lack of it.
    if (!event.ok) {
        const QString failed = known(QStringLiteral("timeline.%1Failed").arg(kind));
        if (!failed.isEmpty()) {
            return failed;
        }
    }
    return mt(QStringLiteral("timeline.") + kind);
}

QString connectionStepDetail(const ConnectionEvent& event) {
    switch (event.kind) {
    case ConnectionEvent::Kind::connectStarted:
        // "tcp" is the standard transport and is passed on as an empty name, which transportText()
        // words as the default; "xhttp" keeps its name and reads as the fallback.
        return transportText(event.detail == QLatin1String("tcp") ? QString() : event.detail);
    case ConnectionEvent::Kind::configFetched:
    case ConnectionEvent::Kind::adapterFound:
        return {};
    default:
        return event.detail;
    }
}

QString connectionReasonText(ConnectionEvent::Reason reason) {
    if (reason == ConnectionEvent::Reason::none) {
        return {};
    }
    // Going through known() keeps a raw key such as "reason.…" off the screen when the table lacks
    // the sentence.
    return known(QStringLiteral("reason.") + ConnectionEvent::reasonName(reason));
}

QString stepDurationText(qint64 ms) {
    if (ms < 0) {
        return {};
    }
    // 999 stays in milliseconds, while 1000 becomes "1.0" seconds with one decimal.
    if (ms < 1000) {
        return mt(QStringLiteral("timeline.ms"), {{QStringLiteral("n"), QString::number(ms)}});
    }
    return mt(QStringLiteral("timeline.s"),
              {{QStringLiteral("n"), locale().toString(double(ms) / 1000.0, 'f', 1)}});
}

QString elapsedText(qint64 ms) {
    // A negative span counts as zero. 249000 ms gives 249 seconds: 0 hours, 249 / 60 = 4 minutes
    // and 249 % 60 = 9 seconds, so "0:04:09". Hours are not wrapped at 24.
    const qint64 seconds = std::max<qint64>(0, ms / 1000);
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600)
        .arg((seconds / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString byteSizeText(qint64 bytes) {
    bytes = std::max<qint64>(0, bytes);
    if (bytes < 1024) {
        return mt(QStringLiteral("details.bytes"), {{QStringLiteral("n"), QString::number(bytes)}});
    }
    static const char* const units[] = {"details.kb", "details.mb", "details.gb", "details.tb"};
    double value = double(bytes) / 1024.0;
    int unit = 0;
    // The first division has already made kilobytes, so unit 0 is "details.kb". 5368709120 bytes
    // start as 5242880, then 5120, then 5.0 with unit 2, gigabytes. Stopping at unit 3 keeps the
    // index inside the table, and larger amounts stay in terabytes.
    while (value >= 1024.0 && unit < 3) {
        value /= 1024.0;
        ++unit;
    }
    return mt(QString::fromLatin1(units[unit]), {{QStringLiteral("n"), locale().toString(value, 'f', 1)}});
}

QString exitAddressText(ExitState state, const QString& address) {
    if (state == ExitState::verifying) {
        return mt(QStringLiteral("details.verifying"));
    }
    // An address is shown only once verified; in any other state it is held back even if one was
    // passed, and a verified state with an empty address also reads as none.
    if (state == ExitState::verified && !address.isEmpty()) {
        return address;
    }
    return mt(QStringLiteral("details.none"));
}

QString transportText(const QString& transport) {
    if (transport.isEmpty()) {
        return mt(QStringLiteral("details.transportDefault"));
    }
    return mt(QStringLiteral("details.transportFallback"), {{QStringLiteral("name"), transport}});
}

QString checkLabel(SelfTestLine::Kind kind) {
    switch (kind) {
    case SelfTestLine::Kind::exitV4:
        return mt(QStringLiteral("details.exitV4"));
    case SelfTestLine::Kind::exitV6:
        return mt(QStringLiteral("details.exitV6"));
    case SelfTestLine::Kind::dns:
        return mt(QStringLiteral("check.dns"));
    // The last kind leaves the switch instead of using a default, so the function still returns a
    // text for an unlisted value and compilers can warn about a new kind. The verdict functions
    // below follow the same pattern.
    case SelfTestLine::Kind::routes:
        break;
    }
    return mt(QStringLiteral("check.routes"));
}

QString checkVerdictText(SelfTestLine::Verdict verdict) {
    switch (verdict) {
    case SelfTestLine::Verdict::ok:
        return mt(QStringLiteral("check.ok"));
    case SelfTestLine::Verdict::leak:
        return mt(QStringLiteral("check.leak"));
    case SelfTestLine::Verdict::noTunnel:
        return mt(QStringLiteral("check.noTunnel"));
    case SelfTestLine::Verdict::unknown:
        break;
    }
    return mt(QStringLiteral("check.unknown"));
}

QString checkVerdictRole(SelfTestLine::Verdict verdict) {
    switch (verdict) {
    case SelfTestLine::Verdict::ok:
        return QStringLiteral("green");
    case SelfTestLine::Verdict::leak:
    case SelfTestLine::Verdict::noTunnel:
        return QStringLiteral("red");
    // An undecided check is a warning, not a failure, so it doesn't share the red of a leak or a
    // missing tunnel.
    case SelfTestLine::Verdict::unknown:
        break;
    }
    return QStringLiteral("warn");
}

QString checkSummary(const SelfTestReport& report) {
    // The outcome is settled first: the verdict over the lines is consulted only for a run that
    // finished.
    switch (report.outcome) {
    case SelfTestReport::Outcome::busy:
        return mt(QStringLiteral("check.busy"));
    case SelfTestReport::Outcome::notConnected:
        return mt(QStringLiteral("check.notConnected"));
    case SelfTestReport::Outcome::done:
        break;
    }
    switch (report.verdict()) {
    case SelfTestLine::Verdict::ok:
        return mt(QStringLiteral("check.summaryOk"));
    case SelfTestLine::Verdict::leak:
        return mt(QStringLiteral("check.summaryLeak"));
    case SelfTestLine::Verdict::noTunnel:
        return mt(QStringLiteral("check.summaryNoTunnel"));
    case SelfTestLine::Verdict::unknown:
        break;
    }
    return mt(QStringLiteral("check.summaryUnknown"));
}

} // namespace mirvalo
