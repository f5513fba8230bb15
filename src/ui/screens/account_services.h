#pragma once

#include "app/desktop_calls.h"
#include "platform/clock.h"
#include "platform/timing.h"

#include <QObject>
#include <QtQml/qqml.h>

namespace mirvalo {

class Clipboard;
class DeviceNotice;
class KeyValueStore;
class LangController;
class LinkOpener;
class MirvaloApi;
class ParentalController;

// What the account screen works with beside the shell, made once by the composition root and
// handed to the view (`accountServices`); tests build their own.
class AccountServices : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the composition root")
public:
    struct Deps {
        MirvaloApi& api;
        DeviceNotice& deviceNotice;
        ParentalController& parental;
        KeyValueStore& settings;
        const Clock& clock;
        const Timing& timing;
        LinkOpener& links;
        Clipboard& clipboard;
        LangController& lang;
        // Start with Windows and the close button's mode; empty until the window shell is wired.
        AutostartCalls autostart;
        CloseModeCall setCloseMode;
    };

    explicit AccountServices(Deps deps, QObject* parent = nullptr)
        : QObject(parent)
        , d(std::move(deps)) {}

    Deps d;
};

} // namespace mirvalo
