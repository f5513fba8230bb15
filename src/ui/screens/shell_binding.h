#pragma once

#include "app/main_shell.h"

#include <QObject>
#include <QPointer>

namespace mirvalo {

// Points `held` at the MainShell that `given` is (none for anything else) and drops the old one's
// connections to `receiver`. False when it already held that shell: nothing changed.
inline bool rebindShell(QPointer<MainShell>& held, QObject* given, QObject* receiver) {
    auto* main = qobject_cast<MainShell*>(given);
    if (main == held) {
        return false;
    }
    if (held) {
        QObject::disconnect(held, nullptr, receiver, nullptr);
    }
    held = main;
    return true;
}

} // namespace mirvalo
