#pragma once

#include <QObject>

namespace mirvalo {

// The first page a signed-out user sees: two ways into the sign-in screen, and the timing of its
// entrance, which QML drives with one 900 ms progress from 0 to 1.
class OnboardingViewModel : public QObject {
    Q_OBJECT
public:
    explicit OnboardingViewModel(QObject* parent = nullptr);

    // The four pieces in the order they appear.
    enum Piece { logo, title, body, buttons };

    // A piece's entrance at `progress` of the whole: 0 hidden and 18 units low, 1 in place (opacity
    // is this value, the vertical offset (1 − value) × 18).
    Q_INVOKABLE double entrance(int piece, double progress) const;

    Q_INVOKABLE void start();
    Q_INVOKABLE void haveAccount();

Q_SIGNALS:
    // Sign-in screen on its sign-up tab.
    void startRequested();
    // Sign-in screen on its e-mail tab.
    void haveAccountRequested();
};

} // namespace mirvalo
