import QtQuick
import QtQuick.Layouts
import Mirvalo

// Start with Windows, connect on launch, minimise to tray on close, connection notifications.
MCard {
    id: card
    objectName: "acctSwitchesCard"
    required property AccountExtrasModel extras

    component SwitchRow: RowLayout {
        id: line
        property string title
        property string body
        property alias checked: toggle.checked
        property alias switchEnabled: toggle.enabled
        property alias switchName: toggle.objectName
        signal toggled(bool on)
        spacing: MSizes.spaceXl
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 3
            Text {
                Layout.fillWidth: true
                text: line.title
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                font: MStyles.ui(MSizes.textEmphasis, 700)
                color: MColors.text
            }
            Text {
                Layout.fillWidth: true
                text: line.body
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                font: MStyles.ui(MSizes.textNote)
                lineHeight: 1.25
                color: MColors.mint
            }
        }
        MSwitch {
            id: toggle
            filled: true
            Layout.alignment: Qt.AlignVCenter
            Accessible.name: line.title
            Accessible.description: line.body
            onToggled: (on) => line.toggled(on)
        }
    }
    component Line: Rectangle {
        Layout.fillWidth: true
        Layout.topMargin: MSizes.spaceXl
        Layout.bottomMargin: MSizes.spaceXl
        implicitHeight: 1
        color: MColors.hairline
    }

    ColumnLayout {
        width: parent.width
        spacing: 0
        SwitchRow {
            Layout.fillWidth: true
            switchName: "acctAutostart"
            title: Texts.t("autostart.card")
            body: Texts.t("autostart.cardBody")
            checked: card.extras.autostart === 1
            switchEnabled: card.extras.autostart !== -1 && !card.extras.autostartBusy
            onToggled: (on) => card.extras.setAutostart(on)
        }
        Line {}
        SwitchRow {
            Layout.fillWidth: true
            switchName: "acctAutoconnect"
            title: Texts.t("autoconnect.card")
            body: Texts.t("autoconnect.cardBody")
            checked: card.extras.autoconnect
            onToggled: (on) => card.extras.setAutoconnect(on)
        }
        Line {}
        SwitchRow {
            Layout.fillWidth: true
            switchName: "acctCloseToTray"
            title: Texts.t("closeTray.card")
            body: Texts.t("closeTray.cardBody")
            checked: card.extras.closeToTray
            onToggled: (on) => card.extras.setCloseToTray(on)
        }
        Line {}
        SwitchRow {
            Layout.fillWidth: true
            switchName: "acctConnectionNotices"
            title: Texts.t("notices.card")
            body: Texts.t("notices.cardBody")
            checked: card.extras.connectionNotices
            onToggled: (on) => card.extras.setConnectionNotices(on)
        }
    }
}
