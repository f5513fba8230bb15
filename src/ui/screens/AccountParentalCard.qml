import QtQuick
import QtQuick.Layouts
import Mirvalo

// Parental control: on a child's device what applies here (no taps); elsewhere the entry to the
// parental screen.
MCard {
    id: card
    objectName: "accountParental"
    required property AccountExtrasModel extras
    readonly property bool child: extras.parentalOn
    signal entryTapped()

    tappable: !child
    onTapped: if (!child) entryTapped()
    Accessible.role: child ? Accessible.StaticText : Accessible.Button
    Accessible.name: Texts.t("pc.title")

    ColumnLayout {
        visible: card.child
        width: parent.width
        spacing: MSizes.spaceM
        AccountCaption { text: Texts.t("pc.title") }
        Text {
            Layout.fillWidth: true
            text: Texts.t("pc.childOn")
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            font: MStyles.ui(MSizes.textBody, 600)
            color: MColors.text
        }
        Repeater {
            model: card.extras.childLines
            delegate: Text {
                required property string modelData
                Layout.fillWidth: true
                text: modelData
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                font: MStyles.ui(MSizes.textLabel)
                color: MColors.text
            }
        }
        Text {
            Layout.fillWidth: true
            text: Texts.t("pc.childNote")
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            font: MStyles.ui(MSizes.textNote)
            lineHeight: 1.3
            color: MColors.mint
        }
    }
    RowLayout {
        visible: !card.child
        width: parent.width
        spacing: MSizes.spaceXl
        MIcon {
            name: "family"
            size: 22
            color: MColors.gold
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 3
            AccountCaption { text: Texts.t("pc.title") }
            Text {
                Layout.fillWidth: true
                text: Texts.t("pc.entrySub")
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                font: MStyles.ui(MSizes.textSmall)
                color: MColors.mint
            }
        }
        MIcon {
            name: "chevron"
            size: 18
            color: MColors.mint
        }
    }
}
