import QtQuick
import QtQuick.Layouts
import Mirvalo

// The way into the cabinet of the Tavrin on this network.
MCard {
    id: card
    required property TavrinScreenModel tavrin
    objectName: "tavrinLocalCard"
    Layout.fillWidth: true
    ColumnLayout {
        width: parent.width
        spacing: MSizes.spaceL
        TavrinNote { text: Texts.t("tavrin.cabinetLocalNote") }
        MButton {
            objectName: "tavrinLocalCabinet"
            Layout.fillWidth: true
            outlined: true
            label: Texts.t("tavrin.openLocalCabinet")
            onTapped: card.tavrin.openLocalCabinet()
        }
    }
}
