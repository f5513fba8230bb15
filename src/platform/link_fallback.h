#pragma once

#include <QObject>
#include <QString>

namespace mirvalo {

class Clipboard;

// A link the system could not open (no browser, no Telegram), kept on screen with a way to copy
// it, so the step it leads to is never lost behind "try again later".
class LinkFallback : public QObject {
    Q_OBJECT
    // Empty while there is nothing to offer.
    Q_PROPERTY(QString link READ link NOTIFY changed)
    // True once the link went to the clipboard (until another is offered).
    Q_PROPERTY(bool copied READ copied NOTIFY changed)
public:
    explicit LinkFallback(QObject* parent = nullptr);

    QString link() const { return _link; }
    bool copied() const { return _copied; }

    // Shows `link`, to be copied into `clipboard` (null: nothing to copy into, nothing shown).
    void offer(const QString& link, Clipboard* clipboard);
    Q_INVOKABLE void clear();
    // After an attempt to open `link`: nothing left to offer when it opened, else the link.
    void settle(const QString& link, bool opened, Clipboard* clipboard);
    Q_INVOKABLE void copy();

Q_SIGNALS:
    void changed();

private:
    QString _link;
    bool _copied = false;
    Clipboard* _clipboard = nullptr;
};

} // namespace mirvalo
