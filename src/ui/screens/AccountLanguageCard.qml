import QtQuick
import Mirvalo

// The language: as the system, Russian or English; every text follows at once.
AccountChoiceCard {
    id: card
    objectName: "acctLanguageCard"
    required property AccountExtrasModel extras
    heading: Texts.t("lang.title")
    rowPrefix: "acctLang_"
    current: extras.language
    choices: [
        { value: "system", label: Texts.t("lang.system") },
        { value: "ru", label: Texts.t("lang.ru") },
        { value: "en", label: Texts.t("lang.en") }
    ]
    onChosen: (value) => card.extras.setLanguage(value)
}
