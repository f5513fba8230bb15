import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Mirvalo

// One legal document: a header with a back arrow and the title, then the text. The terms and the
// licence agreement open with a note that their text is a draft. The body is plain text.
Item {
    id: page
    property int doc: LegalModel.Privacy
    signal back()

    LegalModel {
        id: legal
        doc: page.doc
    }
    // Keys go to the page, so that the window's back keys reach it.
    StackView.onActivated: forceActiveFocus()

    readonly property real side: width < 400 ? 16 : 20
    readonly property real columnWidth: Math.min(width - 2 * side, MSizes.columnMaxWidth)

    MQuietBackground { anchors.fill: parent }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Item {
            Layout.fillWidth: true
            implicitHeight: 60
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: page.side - 8
                anchors.rightMargin: page.side
                spacing: MSizes.spaceS
                PressScale {
                    objectName: "legalBack"
                    implicitWidth: 40
                    implicitHeight: 40
                    onTapped: page.back()
                    Accessible.role: Accessible.Button
                    Accessible.name: Texts.t("acct.back")
                    MIcon {
                        anchors.centerIn: parent
                        name: "chevron"
                        color: MColors.gold
                        size: 22
                        rotation: 180
                    }
                }
                Text {
                    textFormat: Text.PlainText
                    objectName: "legalTitle"
                    Layout.fillWidth: true
                    text: Texts.t(legal.titleKey)
                    elide: Text.ElideRight
                    font: MStyles.ui(MSizes.textTitle, 700)
                    color: MColors.gold
                }
            }
            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: 1
                color: MColors.hairline
            }
        }

        Flickable {
            id: flick
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            contentHeight: body.implicitHeight + 48
            boundsBehavior: Flickable.StopAtBounds

            Column {
                id: body
                x: (flick.width - page.columnWidth) / 2
                y: 20
                width: page.columnWidth
                spacing: MSizes.space3xl

                Rectangle {
                    objectName: "legalDraft"
                    visible: legal.draft
                    width: parent.width
                    height: draftText.implicitHeight + 24
                    radius: MSizes.radiusField
                    color: MColors.alpha(MColors.warn, 0.12)
                    border.width: 1
                    border.color: MColors.alpha(MColors.warn, 0.25)
                    Text {
                        textFormat: Text.PlainText
                        id: draftText
                        x: 12
                        y: 12
                        width: parent.width - 24
                        text: Texts.t("legal.draft")
                        wrapMode: Text.WordWrap
                        font: MStyles.ui(MSizes.textTiny)
                        color: MColors.warn
                    }
                }
                Text {
                    objectName: "legalBody"
                    width: parent.width
                    text: Texts.t(legal.bodyKey)
                    textFormat: Text.PlainText
                    wrapMode: Text.WordWrap
                    font: MStyles.ui(MSizes.textLabel)
                    lineHeight: 1.6
                    color: MColors.mint
                }
            }
        }
    }
}
