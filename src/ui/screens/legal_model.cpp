/*
 * Switches the page between legal documents and maps the current one to its title and body keys;
 * one change signal makes bindings read them again.
 */
#include "ui/screens/legal_model.h"

namespace mirvalo {

void LegalModel::setDoc(Doc doc) {
    if (doc != _doc) {
        _doc = doc;
        Q_EMIT docChanged();
    }
}

QString LegalModel::titleKey() const {
    switch (_doc) {
    case Terms:
        return QStringLiteral("legal.termsTitle");
    case Eula:
        return QStringLiteral("legal.eulaTitle");
    case Privacy:
        // Privacy leaves the switch, so its key also answers a value outside the enum.
        break;
    }
    return QStringLiteral("legal.privacyTitle");
}

QString LegalModel::bodyKey() const {
    switch (_doc) {
    case Terms:
        return QStringLiteral("legal.termsBody");
    case Eula:
        return QStringLiteral("legal.eulaBody");
    case Privacy:
        break;
    }
    return QStringLiteral("legal.privacyBody");
}

} // namespace mirvalo
