import QtQuick
import QtQuick.Layouts
import Mirvalo

// Without a Tavrin: how to get one.
MCard {
    id: card
    required property TavrinScreenModel tavrin
    objectName: "tavrinOrder"
    Layout.fillWidth: true
    ColumnLayout {
        width: parent.width
        spacing: MSizes.spaceL
        TavrinEyebrow { text: Texts.t("tavrin.interested") }
        TavrinNote { text: Texts.t("tavrin.orderNote") }
        MButton {
            objectName: "tavrinBuy"
            visible: card.tavrin.buyUrl !== ""
            Layout.fillWidth: true
            label: Texts.t("tavrin.buy")
            onTapped: card.tavrin.buy()
        }
        MButton {
            objectName: "tavrinWrite"
            Layout.fillWidth: true
            outlined: card.tavrin.buyUrl !== ""
            fill: card.tavrin.buyUrl !== "" ? null : "#2AABEE"
            icon: Component { TelegramLogo { size: 16 } }
            label: Texts.t("tavrin.write")
            onTapped: card.tavrin.write()
        }
    }
}
