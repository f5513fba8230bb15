import QtQuick
import QtQuick.Layouts
import Mirvalo

// Every shared component once, for the loading test and the screenshots.
Item {
    id: gallery
    width: 420
    height: 760

    MQuietBackground { anchors.fill: parent }

    Flickable {
        anchors.fill: parent
        contentHeight: column.implicitHeight + 32
        ColumnLayout {
            id: column
            x: 16
            y: 16
            width: gallery.width - 32
            spacing: 12

            RowLayout {
                spacing: 10
                MLogo { size: 30 }
                MSeedLogo { size: 44 }
                Text {
                    text: Texts.t("app.name")
                    font: MStyles.display(21)
                    color: MColors.text
                }
                TelegramLogo { size: 18 }
            }
            Text {
                text: "EYEBROW"
                font: MStyles.eyebrow()
                color: MColors.gold
            }
            Flow {
                Layout.fillWidth: true
                spacing: 6
                Repeater {
                    model: ["auto", "de", "nl", "ru", "at", "ch", "us", "sg", "fr", "it", "es", "lt",
                            "ee", "fi", "se", "dk", "no", "gb", "kz"]
                    delegate: MFlagDisc {
                        required property string modelData
                        code: modelData
                    }
                }
            }
            GridLayout {
                columns: 3
                columnSpacing: 4
                rowSpacing: 4
                Layout.alignment: Qt.AlignHCenter
                Repeater {
                    // status, health
                    model: [[0, 0], [1, 0], [2, 1], [2, 2], [2, 3], [4, 0]]
                    delegate: MRingControl {
                        required property var modelData
                        size: 110
                        status: modelData[0]
                        health: modelData[1]
                    }
                }
            }
            MButton {
                objectName: "galleryButton"
                Layout.fillWidth: true
                label: Texts.t("home.reconnect")
            }
            MButton {
                Layout.fillWidth: true
                outlined: true
                label: Texts.t("home.changeCountry")
            }
            MButton {
                Layout.fillWidth: true
                fill: "#229ED9"
                label: "Telegram"
                icon: Component { TelegramLogo { size: 16 } }
            }
            PressScale {
                Layout.fillWidth: true
                Appear {
                    width: parent.width
                    delay: 45
                    MCard {
                        width: parent.width
                        tappable: true
                        Text {
                            text: Texts.t("home.exitCountry")
                            font: MStyles.ui(15, 500)
                            color: MColors.text
                        }
                    }
                }
            }
            Text {
                text: "42 ms · ↓12.3 ↑0.8"
                font: MStyles.mono(12)
                color: MColors.green
            }
        }
    }
}
