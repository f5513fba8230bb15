#pragma once

#include "platform/timing.h"
#include "ui/screens/connection_timeline_model.h"

#include <QObject>
#include <QtQml/qqml.h>

namespace mirvalo {

class Clipboard;
class Clock;
class VpnController;

// What the connection details sheet works with: the tunnel, the timeline that has followed its
// events since start, the clipboard and the clock. Lives as long as the process; the tray menu's
// "Connection details" reaches the window through `detailsRequested`.
class ConnectionServices : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the composition root")
    Q_PROPERTY(mirvalo::ConnectionTimelineModel* timeline READ timeline CONSTANT)
public:
    ConnectionServices(VpnController& vpn, Clipboard& clipboard, Clock& clock, const Timing& timing,
                       QObject* parent = nullptr);

    VpnController& vpn() const { return _vpn; }
    Clipboard& clipboard() const { return _clipboard; }
    Clock& clock() const { return _clock; }
    const Timing& timing() const { return _timing; }
    ConnectionTimelineModel* timeline() { return &_timeline; }

    // The tray menu's item: the window is to show the details.
    void requestDetails() { Q_EMIT detailsRequested(); }

Q_SIGNALS:
    void detailsRequested();

private:
    VpnController& _vpn;
    Clipboard& _clipboard;
    Clock& _clock;
    const Timing& _timing;
    ConnectionTimelineModel _timeline;
};

} // namespace mirvalo
