import QtQuick
import QtQuick.Controls
import Mirvalo

// Shown while the stored session is being read, and while a sign-out takes the tunnel down.
Page {
    id: page
    // A screen reader names the page by its title (the toolkit reads a page as a tab).
    title: Texts.t("app.name")
    Accessible.name: title
    // A line under the spinner; none while the session is read.
    property string note
    background: Rectangle { color: MColors.bg }

    Column {
        anchors.centerIn: parent
        spacing: MSizes.space3xl
        BusyIndicator {
            anchors.horizontalCenter: parent.horizontalCenter
            running: true
            palette.dark: MColors.gold
        }
        Text {
            objectName: "spinnerNote"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: page.note.length > 0
            text: page.note
            textFormat: Text.PlainText
            color: MColors.mint
            font: MStyles.ui(MSizes.textBody)
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
}
