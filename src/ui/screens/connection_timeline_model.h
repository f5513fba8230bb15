#pragma once

#include "engine/connection_event.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QtQml/qqml.h>

namespace mirvalo {

class Clipboard;

// The story of the current connection and of the last few, from the engine's events, kept in memory
// (at most kMaxSessions sessions and kMaxSteps steps; the oldest go first). Rows: the newest session
// first, each session's steps in the order they happened. Texts follow the language through `lang`.
class ConnectionTimelineModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the composition root")
    // Bound to Texts.code: a new language re-translates every row.
    Q_PROPERTY(QString lang READ lang WRITE setLang NOTIFY langChanged)
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
public:
    static constexpr int kMaxSessions = 6;
    static constexpr int kMaxSteps = 300;

    enum Role {
        // "14:03:07", local time.
        TimeRole = Qt::UserRole + 1,
        // The step in the language in force ("Routes laid").
        TextRole,
        // Why, as a sentence; empty when the step has no reason.
        ReasonRole,
        // The step's value as the engine gave it (an address, a transport); not translated.
        DetailRole,
        // "850 ms", "1.2 s"; empty without a duration.
        DurationRole,
        OkRole,
        SessionRole,
        // The first row of its session (the view heads it), and whether it is the session in force.
        SessionStartRole,
        CurrentRole,
    };
    Q_ENUM(Role)

    explicit ConnectionTimelineModel(Clipboard* clipboard = nullptr, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QString lang() const { return _lang; }
    void setLang(const QString& lang);

    void add(const ConnectionEvent& event);

    // Every row as one line each, oldest first, redacted as the diagnostic journal redacts.
    Q_INVOKABLE QString supportText() const;
    // Puts supportText() on the clipboard.
    Q_INVOKABLE void copyForSupport() const;

Q_SIGNALS:
    void langChanged();
    void countChanged();

private:
    struct Session {
        int id = 0;
        QList<ConnectionEvent> steps;
    };
    // The row of a session's first step.
    int firstRow(int sessionIndex) const;
    const ConnectionEvent* at(int row, int* sessionIndex = nullptr, int* step = nullptr) const;
    void trim();

    Clipboard* _clipboard = nullptr;
    // The newest first.
    QList<Session> _sessions;
    int _steps = 0;
    QString _lang;
};

} // namespace mirvalo
