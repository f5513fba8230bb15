#pragma once

#include <QObject>
#include <QtQml/qqml.h>

namespace mirvalo {

// Whether the user is moving through the window with the keyboard: focus rings show after Tab,
// Shift+Tab or an arrow key and hide again at the next click or touch, so that a click never leaves
// a ring behind.
class KeyboardFocus final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)
public:
    // Watches every input event of the application.
    explicit KeyboardFocus(QObject* parent = nullptr);
    ~KeyboardFocus() override;

    bool shown() const { return _shown; }

Q_SIGNALS:
    void shownChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setShown(bool shown);

    bool _shown = false;
};

} // namespace mirvalo
