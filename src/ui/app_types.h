#pragma once

// C++ types of the lower layers as QML sees them.

#include "app/root_state.h"
#include "platform/link_fallback.h"

#include <QtQml/qqml.h>

namespace mirvalo {

struct RootStateForeign {
    Q_GADGET
    QML_FOREIGN(mirvalo::RootState)
    QML_NAMED_ELEMENT(RootState)
    QML_UNCREATABLE("Made by the composition root")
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
