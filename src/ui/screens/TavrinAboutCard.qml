import QtQuick
import QtQuick.Layouts
import Mirvalo

// Without a Tavrin: what it is, its name in the accent colour.
MCard {
    id: card
    required property TavrinScreenModel tavrin
    objectName: "tavrinAbout"
    Layout.fillWidth: true
    Text {
        width: parent.width
        wrapMode: Text.WordWrap
        textFormat: Text.StyledText
        font: MStyles.ui(MSizes.textBody)
        lineHeight: 1.4
        color: MColors.text
        text: card.tavrin.aboutText(Texts.t("tavrin.about1"), Texts.t("tavrin.aboutAccent"),
                                    Texts.t("tavrin.about2"), MColors.gold)
    }
}
