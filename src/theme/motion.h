#pragma once

#include <QObject>

namespace mirvalo {

// The one switch for every animation of the views. Screenshots and tests turn it off, and then each
// view shows its end state at once.
class MMotion : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY changed)
public:
    using QObject::QObject;

    bool enabled() const { return _enabled; }
    void setEnabled(bool enabled) {
        if (_enabled != enabled) {
            _enabled = enabled;
            Q_EMIT changed();
        }
    }

Q_SIGNALS:
    void changed();

private:
    bool _enabled = true;
};

} // namespace mirvalo
