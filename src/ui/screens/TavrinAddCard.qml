import QtQuick
import QtQuick.Layouts
import Mirvalo

// Adding a Tavrin to the account (a pairing code), or buying another.
MCard {
    id: card
    required property TavrinScreenModel tavrin
    objectName: "tavrinAddCard"
    Layout.fillWidth: true
    ColumnLayout {
        width: parent.width
        spacing: MSizes.spaceL
        TavrinNote {
            objectName: "tavrinAddNote"
            text: card.tavrin.slotsFull ? card.tavrin.slotsFullText
                                   : Texts.t(card.tavrin.hasDevices ? "tavrin.addMoreNote" : "tavrin.addFirstNote")
        }
        MButton {
            objectName: "tavrinAdd"
            Layout.fillWidth: true
            outlined: card.tavrin.hasDevices
            active: card.tavrin.busy === TavrinScreenModel.Idle && !card.tavrin.slotsFull
            opacity: card.tavrin.slotsFull ? 0.5 : 1
            label: Texts.t(card.tavrin.busy === TavrinScreenModel.PairingCode ? "tavrin.codeGetting" : "tavrin.add")
            onTapped: card.tavrin.addTavrin()
        }
        TavrinNote {
            visible: card.tavrin.buyUrl !== ""
            Layout.topMargin: MSizes.spaceXs
            text: Texts.t("tavrin.buyNote")
        }
        MButton {
            objectName: "tavrinBuyMore"
            visible: card.tavrin.buyUrl !== ""
            Layout.fillWidth: true
            outlined: true
            label: Texts.t("tavrin.buy")
            onTapped: card.tavrin.buy()
        }
    }
}
