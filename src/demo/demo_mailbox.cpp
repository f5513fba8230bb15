/*
 * Keeps sent letters in memory, oldest first, and reads them from the back for the newest code or
 * for an HTML list; send() stores addresses trimmed and in lower case, which the lookups rely on.
 */
#include "demo/demo_mailbox.h"

#include <QRegularExpression>

namespace mirvalo {

void DemoMailbox::send(const QString& to, const QString& subject, const QString& body) {
    _letters.append({to.trimmed().toLower(), subject, body, QDateTime::currentDateTimeUtc()});
    // The demo runs for hours: keep the latest letters only.
    constexpr qsizetype kKeep = 200;
    // Letters sit in order of sending, so the surplus goes from the front: letter 201 pushes out
    // the first.
    if (_letters.size() > kKeep) {
        _letters.remove(0, _letters.size() - kKeep);
    }
}

QString DemoMailbox::lastCode(const QString& to) const {
    // The lookarounds refuse digits on either side, so "1234567" gives no code at all, not its
    // first six digits.
    static const QRegularExpression sixDigits(QStringLiteral("(?<!\\d)(\\d{6})(?!\\d)"));
    const QString address = to.trimmed().toLower();
    for (auto it = _letters.crbegin(); it != _letters.crend(); ++it) {
        if (it->to != address) {
            continue;
        }
        QString code;
        for (const QRegularExpressionMatch& m : sixDigits.globalMatch(it->body)) {
            code = m.captured(1);
        }
        // Returns even when the newest letter holds no code; an older letter's code is never given
        // instead.
        return code;
    }
    return {};
}

QByteArray DemoMailbox::page(const QString& to) const {
    const QString address = to.trimmed().toLower();
    QString html =
        QStringLiteral("<html><head><meta charset=\"utf-8\"><title>Mirvalo demo mailbox</title></head>"
                       "<body><h1>Mirvalo demo mailbox</h1>");
    int shown = 0;
    for (auto it = _letters.crbegin(); it != _letters.crend(); ++it) {
        if (!address.isEmpty() && it->to != address) {
            continue;
        }
        ++shown;
        // The four-argument arg() fills all places in one pass, so a "%1" typed into a letter
        // stays as text.
        html +=
            QStringLiteral("<hr><p><b>To:</b> %1<br><b>Subject:</b> %2<br><small>%3</small></p><pre>%4</pre>")
                .arg(it->to.toHtmlEscaped(), it->subject.toHtmlEscaped(), it->sent.toString(Qt::ISODate),
                     it->body.toHtmlEscaped());
    }
    if (shown == 0) {
        html += QStringLiteral("<p>No letters yet.</p>");
    }
    html += QStringLiteral("</body></html>");
    return html.toUtf8();
}

} // namespace mirvalo
