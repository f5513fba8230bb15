/*
 * Registers types declared elsewhere with the QML type system through carrier structs that hold
 * nothing but macros, so the registration stays out of the types' own headers. The object types
 * get a name QML can use for typed properties and enums, but QML cannot create them. The item
 * types are registered as values, each with its list type beside it.
 */
#pragma once

// C++ types of the lower layers as QML sees them.

#include "app/root_state.h"
#include "engine/vpn_controller.h"
#include "platform/link_fallback.h"

#include <QtQml/qqml.h>

namespace mirvalo {

struct RootStateForeign {
    Q_GADGET
    QML_FOREIGN(mirvalo::RootState)
    QML_NAMED_ELEMENT(RootState)
    QML_UNCREATABLE("Made by the composition root")
};

struct MainShellForeign {
    Q_GADGET
    QML_FOREIGN(mirvalo::MainShell)
    QML_NAMED_ELEMENT(MainShell)
    QML_UNCREATABLE("Made by the root while the main face is shown")
};

// The tunnel's status and health, as the controller's properties give them.
namespace VpnForeign {
// Gives this namespace the meta-object the registration macros attach to, as Q_GADGET does for the
// structs.
Q_NAMESPACE
QML_FOREIGN_NAMESPACE(mirvalo::vpn)
QML_NAMED_ELEMENT(Vpn)
} // namespace VpnForeign

struct VpnControllerForeign {
    Q_GADGET
    QML_FOREIGN(mirvalo::VpnController)
    QML_NAMED_ELEMENT(VpnController)
    QML_UNCREATABLE("Made by the composition root")
};

struct ServerItemForeign {
    Q_GADGET
    QML_FOREIGN(mirvalo::ServerItem)
    QML_VALUE_TYPE(serverItem)
};

// The list has no QML name of its own; naming the element type lets script index it and read its
// length like an array.
struct ServerItemListForeign {
    Q_GADGET
    QML_ANONYMOUS
    QML_FOREIGN(QList<mirvalo::ServerItem>)
    QML_SEQUENTIAL_CONTAINER(mirvalo::ServerItem)
};

struct PlanTileForeign {
    Q_GADGET
    QML_FOREIGN(mirvalo::PlanTile)
    QML_VALUE_TYPE(planTile)
};

struct PlanTileListForeign {
    Q_GADGET
    QML_ANONYMOUS
    QML_FOREIGN(QList<mirvalo::PlanTile>)
    QML_SEQUENTIAL_CONTAINER(mirvalo::PlanTile)
};

struct LinkFallbackForeign {
    Q_GADGET
    QML_FOREIGN(mirvalo::LinkFallback)
    QML_NAMED_ELEMENT(LinkFallback)
    QML_UNCREATABLE("Made by the model that opens the link")
};

struct UpdatePromptForeign {
    Q_GADGET
    QML_FOREIGN(mirvalo::UpdatePrompt)
    QML_NAMED_ELEMENT(UpdatePrompt)
    QML_UNCREATABLE("Made by the composition root")
};

} // namespace mirvalo
