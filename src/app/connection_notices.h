#pragma once

#include "engine/connection_event.h"
#include "platform/timing.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <optional>

namespace mirvalo {

class KeyValueStore;

// Tells the user in a tray balloon what the tunnel did on its own: it came up, dropped, reconnected,
// fell back to another way in, or gave up (with the reason). At most one balloon per
// `connectionNoticeGap`: what happens meanwhile waits, and only the latest is told when the gap ends.
// Nothing while the account's switch is off (on by default). The texts are taken in the language in
// force when the balloon shows.
class ConnectionNotices : public QObject {
    Q_OBJECT
public:
    enum class Notice { up, dropped, reconnected, fellBack, gaveUp };
    // Shows a balloon: the tray's "balloon" call.
    using Balloon = std::function<void(const QString& title, const QString& text)>;

    static inline const QString kEnabledKey = QStringLiteral("m_win_connection_notices");
    // The stored switch; absent or unreadable is on.
    static bool enabled(const KeyValueStore& settings);

    ConnectionNotices(KeyValueStore& settings, const Timing& timing, Balloon balloon,
                      QObject* parent = nullptr);

    // A step of the engine's story: told when the engine did it on its own. A session the user
    // started (a connect without an engine reason) comes up quietly, and what the user asked for
    // (a disconnect, a sign-out, another server) is never told.
    void onEvent(const ConnectionEvent& event);

    // `reasonKey` names the string of the reason for a drop, a fallback or a give-up (a sentence that
    // goes before the balloon's own text); empty for none.
    void tell(Notice notice, const QString& reasonKey = {});

    // A balloon's title and text as it would show now.
    static QString title(Notice notice);
    static QString text(Notice notice, const QString& reasonKey);

private:
    struct Pending {
        Notice notice;
        QString reasonKey;
    };
    void show(const Pending& pending);
    void gapEnded();

    // The session that the user started, whose coming up and failing the window shows.
    int _userSession = -1;
    KeyValueStore& _settings;
    Balloon _balloon;
    QTimer _gap;
    std::optional<Pending> _pending;
};

} // namespace mirvalo
