import QtQuick
import QtQuick.Layouts
import Mirvalo

// The six-digit code field: large spaced digits, centred.
SignInField {
    Layout.fillWidth: true
    maximumLength: 6
    horizontalAlignment: Text.AlignHCenter
    // The spacing after the last digit would pull the centred code to the left.
    leftPadding: MSizes.space4xl
    rightPadding: MSizes.spaceXl
    font: {
        const spaced = MStyles.mono(24, 600)
        spaced.letterSpacing = 8
        return spaced
    }
    hintFont: MStyles.ui(MSizes.textButton)
    inputMethodHints: Qt.ImhDigitsOnly
    hint: Texts.t("auth.codeHint")
    label: Texts.t("auth.codeLabel")
}
