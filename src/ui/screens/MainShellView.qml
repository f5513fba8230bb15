import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Mirvalo

// The signed-in face over the MainShell model: the quiet background, the banner column, the four
// tabs with the bottom bar, the message bars, and the dialogs and the plan sheet the model asks
// for. The model decides; this view shows and forwards.
Item {
    id: root
    // The MainShell model and the tunnel's observable state (VpnController).
    property MainShell shell
    property VpnController vpn
    // The support page's and the about card's services; null leaves the about card out.
    property SupportServices support
    // The routing controller's mode, live.
    readonly property bool allVpn: !!(shell && shell.allVpn)
    // Banners (update, parental, trial) go here as their views arrive.
    default property alias banners: bannerColumn.data
    // The account tab's services and the sign-in services (its login-code card).
    property QtObject accountServices: null
    property QtObject signInServices: null
    // What the household tab works with; without it the tab stays a placeholder.
    property HouseholdServices household
    // The connection details sheet's services (its tray item opens it here); null: no sheet.
    property ConnectionServices connection
    Connections {
        target: root.connection
        function onDetailsRequested() {
            if (root.shell)
                root.shell.tab = 0
            homeTab.openDetails(null)
        }
    }

    readonly property int tab: shell ? shell.tab : 0
    // While the ring turns (connecting, connected, disconnecting) and once the shell has been drawn,
    // the still parts are drawn from mipmapped textures of their own: the ring redraws the window
    // every frame, and Mesa's software rasteriser ends its frame early for each further plain layer
    // texture one frame samples, not for a mipmapped one. A still window draws nothing again, so it
    // does without their memory, and the first frame without their set-up.
    readonly property bool stillLayers: _drawn && !!root.vpn && root.vpn.status >= 1 && root.vpn.status <= 3
    property bool _drawn: false
    Connections {
        target: root.Window.window
        enabled: !root._drawn
        function onFrameSwapped() { root._drawn = true }
    }

    signal routingRequested()
    signal supportRequested()
    // The parental device list (the account tab's parental entry).
    signal parentalRequested()
    // A legal page to open (LegalModel.Privacy, .Terms or .Eula).
    signal legalRequested(int doc)

    focus: true
    Keys.onBackPressed: (event) => { event.accepted = root.shell ? !root.shell.back() : false }
    Keys.onEscapePressed: (event) => { event.accepted = root.shell ? !root.shell.back() : false }

    // A tab's screen, made from its file while the tab is open; `made` hands it over to be joined.
    component TabLoader: Loader {
        id: tabLoader
        required property int index
        property string file
        property var properties: ({})
        signal made(Item screen)
        readonly property bool open: root.tab === index
        // A screen from a file comes and goes with its source; a component's with this.
        property bool sourced: false
        active: file !== "" ? sourced : open
        onOpenChanged: load()
        onFileChanged: load()
        Component.onCompleted: load()
        onLoaded: if (file !== "") made(item)
        function load() {
            if (open && file !== "") {
                setSource(Qt.resolvedUrl(file), properties)
                sourced = true
            } else if (sourced) {
                sourced = false
                source = ""
            }
        }
    }

    MQuietBackground { anchors.fill: parent }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        ColumnLayout {
            id: bannerColumn
            objectName: "shellBanners"
            Layout.fillWidth: true
            // A nested layout fills by default; the banners take only their own height.
            Layout.fillHeight: false
            spacing: 0

            UpdateBanner {
                objectName: "shellUpdateBanner"
                Layout.fillWidth: true
                shell: root.shell
            }
            ParentalBanner {
                id: parentalBanner
                objectName: "shellParentalBanner"
                Layout.fillWidth: true
                shell: root.shell
            }
            TrialBanner {
                objectName: "shellTrialBanner"
                Layout.fillWidth: true
                shell: root.shell
            }
        }

        StackLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            currentIndex: root.tab

            HomeScreen {
                id: homeTab
                objectName: "homeTab"
                stillLayers: root.stillLayers
                connection: root.connection
                server: root.shell ? root.shell.current : ({})
                status: root.vpn ? root.vpn.status : 0
                health: root.vpn ? root.vpn.health : 0
                pingMs: root.vpn ? root.vpn.ping : 0
                downMbps: root.vpn ? root.vpn.downMbps : 0
                upMbps: root.vpn ? root.vpn.upMbps : 0
                error: root.vpn ? root.vpn.error : ""
                allVpn: root.allVpn
                parentalClosed: parentalBanner.model.shown
                diag: root.shell && root.shell.diag ? root.shell.diag : null
                badge: root.shell ? root.shell.badge : ""
                badgeActive: root.shell ? root.shell.badgeActs : false
                onToggle: root.shell.toggle()
                onReconnect: root.shell.reconnect()
                onOpenServers: root.shell.goServers()
                onOpenSupport: root.shell.goSupport()
                onOpenRouting: root.routingRequested()
                onBadgeTapped: root.shell.onRenew()
                onNotice: (text) => root.shell.showNotice(text)
            }
            // Only the open tab lives: each starts afresh on every opening. Their files load when first
            // opened (or in the background after the first frame), not with the shell.
            TabLoader {
                objectName: "serversTab"
                index: 1
                file: "ServersScreen.qml"
                properties: ({
                    servers: Qt.binding(() => root.shell ? root.shell.servers : []),
                    current: Qt.binding(() => root.shell ? root.shell.current : ({})),
                    locked: Qt.binding(() => root.shell ? root.shell.locked : []),
                    isOrg: Qt.binding(() => root.shell ? root.shell.isOrg : false),
                    refreshing: Qt.binding(() => root.shell ? root.shell.loading : false)
                })
                onMade: (screen) => {
                    screen.select.connect((server) => root.shell.selectServer(server.id))
                    screen.lockedTapped.connect((server) => root.shell.onLockedServer(server.id))
                    screen.refresh.connect(() => root.shell.reload())
                }
            }
            TabLoader {
                objectName: "householdTab"
                index: 2
                file: root.household ? "TavrinScreen.qml" : ""
                sourceComponent: root.household ? null : placeholderTab
                properties: ({ services: Qt.binding(() => root.household) })
                onMade: (screen) => screen.notice.connect((text) => root.shell.showNotice(text))
            }
            TabLoader {
                objectName: "accountTab"
                index: 3
                file: "AccountScreen.qml"
                properties: ({
                    objectName: "accountScreen",
                    shell: Qt.binding(() => root.shell),
                    services: Qt.binding(() => root.accountServices),
                    signInServices: Qt.binding(() => root.signInServices),
                    aboutCard: Qt.binding(() => root.support !== null ? aboutComponent : null)
                })
                onMade: (screen) => screen.parentalRequested.connect(() => root.parentalRequested())
            }
        }

        Rectangle {
            objectName: "shellNav"
            // Drawn from one texture: the home ring redraws the window on every frame of its loop.
            layer.enabled: root.stillLayers
            layer.mipmap: true
            Layout.fillWidth: true
            implicitHeight: MSizes.navBarHeight
            color: MColors.bg2
            Rectangle {
                width: parent.width
                height: 1
                color: MColors.hairline
            }
            RowLayout {
                anchors.fill: parent
                anchors.topMargin: 1
                spacing: 0
                Repeater {
                    model: [
                        { icon: "shield", key: "nav.home", name: "navHome" },
                        { icon: "globe", key: "nav.countries", name: "navCountries" },
                        { icon: "house", key: "nav.forHome", name: "navHousehold" },
                        { icon: "person", key: "nav.account", name: "navAccount" }
                    ]
                    delegate: MFocusTap {
                        id: navItem
                        required property var modelData
                        required property int index
                        readonly property bool active: root.tab === index
                        objectName: modelData.name
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        Layout.preferredWidth: 1
                        onTapped: if (root.shell) root.shell.tab = index
                        // A tab that closed under the keys (a server chosen from the list opens the
                        // home tab) leaves them on the bar's new tab, not nowhere.
                        onActiveChanged: if (active) Qt.callLater(navItem.takeLostKeys)
                        function takeLostKeys() {
                            const holder = navItem.Window.activeFocusItem
                            if (navItem.active && holder && !holder.activeFocusOnTab && KeyboardFocus.shown)
                                navItem.forceActiveFocus(Qt.TabFocusReason)
                        }
                        Accessible.role: Accessible.PageTab
                        Accessible.name: Texts.t(modelData.key)
                        Accessible.selectable: true
                        Accessible.selected: active
                        Column {
                            anchors.centerIn: parent
                            spacing: 3
                            MIcon {
                                anchors.horizontalCenter: parent.horizontalCenter
                                name: navItem.modelData.icon
                                size: 22
                                color: navItem.active ? MColors.gold : MColors.mint
                            }
                            Text {
                                textFormat: Text.PlainText
                                anchors.horizontalCenter: parent.horizontalCenter
                                text: Texts.t(navItem.modelData.key)
                                font: MStyles.ui(MSizes.textMicro, navItem.active ? 600 : 400)
                                color: navItem.active ? MColors.gold : MColors.mint
                            }
                        }
                        MouseArea {
                            anchors.fill: parent
                            onClicked: navItem.tapped()
                        }
                    }
                }
            }
        }
    }

    // Message bars: one at a time above the bottom bar; a new one replaces the old.
    MNoticeBar {
        id: messageBar
        objectName: "shellMessage"
        textName: "shellMessageText"
        bottomRoom: MSizes.navBarHeight + MSizes.spaceXl
    }

    // While a Telegram linking waits for the bot's confirmation; a message bar goes before it.
    Rectangle {
        objectName: "shellLinking"
        visible: !!(root.shell && root.shell.linking) && !messageBar.visible
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: MSizes.navBarHeight + MSizes.spaceXl
        width: Math.min(parent.width - MSizes.sideRoom, MSizes.barMaxWidth)
        implicitHeight: linkingRow.implicitHeight + 24
        radius: MSizes.radiusField
        color: MColors.card2
        border.width: 1
        border.color: MColors.hairline
        RowLayout {
            id: linkingRow
            anchors.fill: parent
            anchors.margins: MSizes.spaceXl
            spacing: MSizes.spaceL
            SignInSpinner { size: 20 }
            Text {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                font: MStyles.ui(MSizes.textBody)
                color: MColors.text
                text: Texts.t("auth.tgWaiting")
            }
        }
    }

    Connections {
        target: root.shell
        ignoreUnknownSignals: true
        function onMessageRequested(text, durationMs, warning) {
            messageBar.show(text, durationMs, warning)
        }
        function onEvictDialogChanged() { root.syncEvictDialog() }
        function onLinkTelegramFirstRequested() { root.made("tgLink").open() }
        function onPlanSheetRequested() { root.made("plan").open() }
        function onLockedServerRequested(title, body, canUpgrade) {
            const dialog = root.made("locked")
            dialog.title = title
            dialog.text = body
            dialog.canUpgrade = canUpgrade
            dialog.open()
        }
        function onSupportRequested() { root.supportRequested() }
    }

    function syncEvictDialog() {
        if (shell && shell.evictDialogOpen)
            made("evict").open()
        else if (madeDialogs.evict)
            madeDialogs.evict.close()
    }

    // The dialogs and the plan sheet, each made when first asked for: the first frame needs none.
    readonly property var madeDialogs: ({})
    function made(name) {
        if (!madeDialogs[name]) {
            const components = { evict: evictComponent, tgLink: tgLinkComponent, locked: lockedComponent,
                                 plan: planComponent, linkCopy: linkCopyComponent }
            madeDialogs[name] = components[name].createObject(root)
        }
        return madeDialogs[name]
    }
    // The dialog needs the window, which the view has only once it is placed.
    Component.onCompleted: Qt.callLater(root.syncEvictDialog)

    Component {
        id: evictComponent
        MDialog {
            id: evictDialog
            objectName: "evictDialog"
            property bool answered: false
            title: Texts.t("evict.title")
            text: root.shell ? root.shell.evictBody : ""
            onAboutToShow: answered = false
            onClosed: {
                if (!answered && root.shell && root.shell.evictDialogOpen)
                    root.shell.closeEvictDialog(false)
            }
            onOpened: reclaimButton.forceActiveFocus()
            MButton {
                objectName: "evictLater"
                Layout.fillWidth: evictDialog.stacked
                outlined: true
                label: Texts.t("evict.later")
                onTapped: {
                    evictDialog.answered = true
                    root.shell.closeEvictDialog(false)
                }
            }
            MButton {
                id: reclaimButton
                objectName: "evictReclaim"
                Layout.fillWidth: evictDialog.stacked
                label: Texts.t("evict.reclaim")
                onTapped: {
                    evictDialog.answered = true
                    root.shell.closeEvictDialog(true)
                }
            }
        }
    }

    // Renewal without a linked Telegram: payments are tied to it.
    Component {
        id: tgLinkComponent
        MDialog {
            id: tgLinkDialog
            objectName: "tgLinkFirstDialog"
            title: Texts.t("tg.linkFirstTitle")
            text: Texts.t("tg.linkFirstBody")
            MButton {
                objectName: "tgLinkLater"
                Layout.fillWidth: tgLinkDialog.stacked
                outlined: true
                label: Texts.t("tg.later")
                onTapped: tgLinkDialog.close()
            }
            MButton {
                objectName: "tgLinkNow"
                Layout.fillWidth: tgLinkDialog.stacked
                label: Texts.t("tg.link")
                onTapped: {
                    tgLinkDialog.close()
                    root.shell.attachTelegram()
                }
            }
        }
    }

    Component {
        id: lockedComponent
        MDialog {
            id: lockedDialog
            objectName: "lockedDialog"
            property bool canUpgrade: false
            MButton {
                objectName: "lockedClose"
                Layout.fillWidth: lockedDialog.stacked
                outlined: lockedDialog.canUpgrade
                label: Texts.t("servers.lockedOk")
                onTapped: lockedDialog.close()
            }
            MButton {
                objectName: "lockedUpgrade"
                Layout.fillWidth: lockedDialog.stacked
                visible: lockedDialog.canUpgrade
                label: Texts.t("servers.lockedUpgrade")
                onTapped: {
                    lockedDialog.close()
                    root.shell.onRenew()
                }
            }
        }
    }

    // A link the system could not open (Telegram linking, a payment page, the release page): shown
    // with a Copy control, from whichever tab asked for it.
    readonly property bool linkUnopened: !!shell && !!shell.unopened && shell.unopened.link !== ""
    onLinkUnopenedChanged: {
        if (linkUnopened)
            made("linkCopy").open()
        else if (madeDialogs.linkCopy)
            madeDialogs.linkCopy.close()
    }
    Component {
        id: linkCopyComponent
        MDialog {
            id: linkCopyDialog
            objectName: "linkCopyDialog"
            title: Texts.t("link.title")
            maxWidth: MSizes.formDialogMaxWidth
            edgeRoom: MSizes.formDialogEdgeRoom
            // Closed by the user: the next link that fails is offered afresh.
            onClosed: if (root.shell && root.shell.unopened) root.shell.unopened.clear()
            body: MLinkCopy {
                objectName: "shellLinkCopy"
                Layout.fillWidth: true
                fallback: root.shell ? root.shell.unopened : null
            }
            MButton {
                id: linkCopyClose
                objectName: "linkCopyClose"
                Layout.fillWidth: linkCopyDialog.stacked
                outlined: true
                label: Texts.t("link.close")
                onTapped: linkCopyDialog.close()
            }
        }
    }

    Component {
        id: planComponent
        PlanSheet {
            id: planSheet
            objectName: "planSheet"
            plans: root.shell ? root.shell.plans : []
            onChosen: (plan) => root.shell.choosePlan(plan)
        }
    }

    Component {
        id: placeholderTab
        Item {
            MSeedLogo {
                anchors.centerIn: parent
                opacity: 0.5
            }
        }
    }
    Component {
        id: aboutComponent
        AboutCard {
            objectName: "aboutCard"
            services: root.support
            onLegalRequested: (doc) => root.legalRequested(doc)
        }
    }
}
