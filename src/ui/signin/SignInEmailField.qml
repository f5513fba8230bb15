import QtQuick
import QtQuick.Layouts
import Mirvalo

// The e-mail field of the sign-in forms: an example address as the hint, no capitals or suggestions.
SignInField {
    Layout.fillWidth: true
    hint: "name@example.com"
    label: "Email"
    inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
}
