#pragma once

#include <QList>
#include <QObject>
#include <QRect>
#include <QTimer>
#include <optional>

class QWindow;

namespace mirvalo {

class KeyValueStore;

// The window's size and position across starts, kept in the settings store as "x,y,width,height".
class WindowPlacement final : public QObject {
    Q_OBJECT
public:
    static inline const QString kKey = QStringLiteral("m_win_rect");

    WindowPlacement(QWindow& window, KeyValueStore& settings, QObject* parent = nullptr);
    // Writes a change that is still waiting.
    ~WindowPlacement() override;

    // Where the window goes at start: the stored place grown to the minimum size; a place that lies
    // on no screen (a monitor that is gone) moves onto the primary screen; none keeps `initial`.
    static QRect placed(std::optional<QRect> stored, QRect initial, QSize minimum,
                        const QList<QRect>& screens, QRect primary);
    static std::optional<QRect> decode(const QString& text);
    static QString encode(QRect rect);

    // Puts the window where it was, before it is shown.
    void restore();
    // Stores the current place now.
    void save();

private:
    void changed();

    QWindow& _window;
    KeyValueStore& _settings;
    // A drag or a resize moves the window many times: one write when it settles.
    QTimer _settle;
};

} // namespace mirvalo
