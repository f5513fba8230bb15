import QtQuick
import Mirvalo

// The palette: as the system, light or dark; a choice applies at once and is stored.
AccountChoiceCard {
    objectName: "acctThemeCard"
    heading: Texts.t("acct.theme")
    rowPrefix: "acctTheme_"
    current: Theme.modeName
    choices: [
        { value: "system", label: Texts.t("acct.themeSystem") },
        { value: "light", label: Texts.t("acct.themeLight") },
        { value: "dark", label: Texts.t("acct.themeDark") }
    ]
    onChosen: (value) => Theme.setModeName(value)
}
