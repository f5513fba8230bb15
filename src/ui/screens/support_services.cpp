/*
 * Hands out the support page's dependencies, passes the bot link and the mail address to the link
 * helpers, and works out the app label.
 */
#include "ui/screens/support_services.h"

#include "app/open_link.h"
#include "content/app_version.h"
#include "diag/diag_log.h"

namespace mirvalo {

SupportServices::SupportServices(Deps deps, QObject* parent)
    : QObject(parent)
    , _d(std::move(deps))
    , _diag(_d.diag) {}

// Read through the QPointer, so a journal destroyed earlier comes back as null.
DiagLog* SupportServices::diag() const {
    return _diag.data();
}

QString SupportServices::appLabel() {
    if (_appLabel.isEmpty()) {
        _appLabel = mirvalo::appLabel(_d.system);
    }
    return _appLabel;
}

bool SupportServices::openBot() const {
    return openExternal(_d.botLink, _d.links);
}

bool SupportServices::openMail() const {
    return mirvalo::openMail(_d.email, _d.links);
}

} // namespace mirvalo
