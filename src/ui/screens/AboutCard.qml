import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Mirvalo

// The account screen's about card: version and build (seven quick taps ask to turn on diagnostic
// mode), the diagnostic row while the journal runs, and the three legal documents.
MCard {
    id: card
    property SupportServices services
    readonly property alias model: about
    // A legal page to open: LegalModel.Privacy, .Terms or .Eula.
    signal legalRequested(int doc)

    AboutModel {
        id: about
        services: card.services
        onConsentRequested: consent.open()
    }

    component Divider: Rectangle {
        Layout.fillWidth: true
        implicitHeight: 1
        color: MColors.alpha(MColors.gold, 0.12)
    }

    component InfoRow: MFocusTap {
        id: row
        property string label
        default property alias trailing: trailingBox.data
        Layout.fillWidth: true
        implicitHeight: Math.max(44, labelText.implicitHeight + 20)
        Accessible.role: Accessible.Button
        Accessible.name: label
        Text {
            textFormat: Text.PlainText
            id: labelText
            anchors.left: parent.left
            anchors.right: trailingBox.left
            anchors.rightMargin: MSizes.spaceL
            anchors.verticalCenter: parent.verticalCenter
            text: row.label
            wrapMode: Text.WordWrap
            font: MStyles.ui(MSizes.textBody)
            color: MColors.text
        }
        Item {
            id: trailingBox
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            implicitWidth: childrenRect.width
            implicitHeight: childrenRect.height
        }
        MouseArea {
            anchors.fill: parent
            onClicked: row.tapped()
        }
    }

    component DocRow: InfoRow {
        MIcon {
            name: "chevron"
            color: MColors.mint
            size: 18
        }
    }

    ColumnLayout {
        width: parent.width
        spacing: 0

        Text {
            textFormat: Text.PlainText
            Layout.bottomMargin: MSizes.spaceXs
            text: Texts.t("legal.about")
            font: MStyles.eyebrow()
            color: MColors.gold
        }
        InfoRow {
            objectName: "aboutVersion"
            label: Texts.t("legal.version")
            onTapped: about.versionTap()
            Text {
                textFormat: Text.PlainText
                objectName: "aboutVersionText"
                text: about.version + " · " + Texts.t("legal.build", { n: about.build })
                font: MStyles.ui(MSizes.textCaption)
                color: MColors.mint
            }
        }
        Divider { visible: about.diagShown }
        InfoRow {
            objectName: "aboutDiag"
            visible: about.diagShown
            label: Texts.t("diag.on", { t: about.diagUntil })
            onTapped: about.turnOffDiag()
            Text {
                textFormat: Text.PlainText
                objectName: "aboutDiagOff"
                text: Texts.t("diag.off")
                font: MStyles.ui(MSizes.textSmall, 600)
                color: MColors.gold
            }
        }
        Divider {}
        DocRow {
            objectName: "aboutPrivacy"
            label: Texts.t("legal.privacyTitle")
            onTapped: card.legalRequested(LegalModel.Privacy)
        }
        Divider {}
        DocRow {
            objectName: "aboutTerms"
            label: Texts.t("legal.termsTitle")
            onTapped: card.legalRequested(LegalModel.Terms)
        }
        Divider {}
        DocRow {
            objectName: "aboutEula"
            label: Texts.t("legal.eulaRow")
            onTapped: card.legalRequested(LegalModel.Eula)
        }
    }

    // Only "Turn on" says yes; Cancel, Escape and a click outside all leave diagnostics off.
    MDialog {
        id: consent
        objectName: "diagConsent"
        parent: Overlay.overlay
        title: Texts.t("diag.title")
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        contentItem: Flickable {
            implicitHeight: Math.min(consentText.implicitHeight, (consent.visible && consent.parent ? consent.parent.height : 600) * 0.5)
            contentHeight: consentText.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            Text {
                textFormat: Text.PlainText
                id: consentText
                width: parent.width
                text: Texts.t("diag.body")
                wrapMode: Text.WordWrap
                font: MStyles.ui(MSizes.textBody)
                lineHeight: 1.4
                color: MColors.mint
            }
        }
        onOpened: cancelButton.forceActiveFocus()
        MButton {
            id: cancelButton
            objectName: "diagConsentCancel"
            Layout.fillWidth: consent.stacked
            outlined: true
            label: Texts.t("diag.cancel")
            onTapped: consent.close()
        }
        MButton {
            objectName: "diagConsentEnable"
            Layout.fillWidth: consent.stacked
            label: Texts.t("diag.enable")
            onTapped: {
                consent.close()
                about.answerConsent(true)
            }
        }
    }
}
