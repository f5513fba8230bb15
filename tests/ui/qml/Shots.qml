import QtQuick
import QtQuick.Layouts
import Mirvalo

// One screen over the quiet background, with sample values, for the screenshots.
Item {
    id: shot
    property string screen: "gallery"
    property int status: 2
    property int health: 2
    // The sign-in screens' services (their view models call a local fake service).
    property SignInServices services
    // The real MainShell and its tunnel, for the shots of the shell's dialogs, sheet and cards.
    property MainShell mainShell
    property VpnController mainVpn
    // The root's update prompt of that shell, for the mandatory dialog.
    property QtObject mainUpdates
    // The support page's, the about card's and the legal pages' services.
    property SupportServices support
    // The household tab's services over a fake service and a household network on loopback.
    property HouseholdServices household
    // The account tab's scripted shell and its services (also the real shell's account tab).
    property QtObject accountShell
    property AccountServices accountServices
    // The connection details' services over a played tunnel, and a balloon as the tray shows it.
    property ConnectionServices connection
    property string balloonTitle
    property string balloonText

    readonly property var sampleServers: [
        { id: 0, title: "Авто", subtitle: Texts.t("server.autoSubtitle"), name: "auto", region: "", isAuto: true, russiaAccess: false },
        { id: 1, title: "Germany", subtitle: "Frankfurt", name: "de", region: "europe", isAuto: false, russiaAccess: false },
        { id: 2, title: "Netherlands", subtitle: "Amsterdam", name: "nl", region: "europe", isAuto: false, russiaAccess: false },
        { id: 3, title: "United States", subtitle: "", name: "us", region: "america", isAuto: false, russiaAccess: false },
        { id: 4, title: "Access to Russia", subtitle: Texts.t("server.ruAccessSubtitle"), name: "ru3", region: "russia", isAuto: false, russiaAccess: true },
        { id: 6, title: "Singapore", subtitle: "", name: "sg", region: "asia", isAuto: false, russiaAccess: false }
    ]
    readonly property var sampleLocked: [
        { id: 7, title: "Switzerland", subtitle: "", name: "ch", region: "europe", isAuto: false, russiaAccess: false }
    ]

    MQuietBackground { anchors.fill: parent }

    Loader {
        anchors.fill: parent
        active: shot.screen === "gallery"
        source: "Gallery.qml"
    }
    Loader {
        anchors.fill: parent
        active: shot.screen === "main"
        sourceComponent: MainShellView {
            shell: shot.mainShell
            vpn: shot.mainVpn
            accountServices: shot.accountServices
            signInServices: shot.services
        }
    }
    Loader {
        anchors.fill: parent
        active: shot.screen === "account"
        sourceComponent: AccountScreen {
            shell: shot.accountShell
            services: shot.accountServices
            signInServices: shot.services
        }
    }
    Loader {
        anchors.fill: parent
        active: shot.screen === "main" && !!shot.mainUpdates
        sourceComponent: Item {
            MandatoryUpdateDialog {
                objectName: "mandatoryUpdateDialog"
                prompt: shot.mainUpdates
            }
        }
    }
    Loader {
        anchors.fill: parent
        active: shot.screen.startsWith("home")
        sourceComponent: HomeScreen {
            server: shot.screen === "home-ru" ? shot.sampleServers[4] : shot.sampleServers[1]
            status: shot.status
            health: shot.health
            pingMs: 42
            downMbps: 12.3
            upMbps: 0.8
            error: shot.screen === "home-error" ? Texts.t("vpn.noTunnel") : ""
            badge: Texts.t("plan.basic")
        }
    }
    // The home screen whose status opens the connection details (the shot opens them).
    Loader {
        anchors.fill: parent
        active: shot.screen.startsWith("details")
        sourceComponent: HomeScreen {
            objectName: "shotHome"
            server: shot.sampleServers[1]
            status: shot.status
            health: shot.health
            pingMs: 42
            downMbps: 12.3
            upMbps: 0.8
            badge: Texts.t("plan.basic")
            connection: shot.connection
        }
    }
    // A balloon next to the clock, as the tray draws one: the application, the title, the text.
    Rectangle {
        visible: shot.screen === "details-balloon"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: MSizes.spaceXl
        width: Math.min(parent.width - 2 * MSizes.spaceXl, 364)
        height: balloonColumn.implicitHeight + 2 * MSizes.space3xl
        radius: MSizes.radiusField
        color: MColors.card
        border.width: 1
        border.color: MColors.hairline
        ColumnLayout {
            id: balloonColumn
            anchors.fill: parent
            anchors.margins: MSizes.space3xl
            spacing: MSizes.spaceS
            RowLayout {
                spacing: MSizes.spaceM
                MLogo { size: 16 }
                Text {
                    textFormat: Text.PlainText
                    text: Texts.t("app.name")
                    font: MStyles.ui(MSizes.textCaption)
                    color: MColors.mint
                }
            }
            Text {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: shot.balloonTitle
                wrapMode: Text.WordWrap
                font: MStyles.ui(MSizes.textBody, 700)
                color: MColors.text
            }
            Text {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: shot.balloonText
                wrapMode: Text.WordWrap
                font: MStyles.ui(MSizes.textSmall)
                lineHeight: 1.3
                color: MColors.mint
            }
        }
    }
    Loader {
        anchors.fill: parent
        active: shot.screen.startsWith("servers")
        sourceComponent: ServersScreen {
            servers: shot.sampleServers
            locked: shot.sampleLocked
            current: shot.screen === "servers-abroad" ? shot.sampleServers[4] : shot.sampleServers[1]
        }
    }
    Loader {
        anchors.fill: parent
        active: shot.screen === "household"
        sourceComponent: TavrinScreen {
            services: shot.household
        }
    }
    Loader {
        anchors.fill: parent
        active: shot.screen === "onboarding"
        sourceComponent: OnboardingScreen {}
    }
    Loader {
        anchors.fill: parent
        active: shot.screen.startsWith("auth")
        sourceComponent: AuthScreen {
            services: shot.services
            resumeActivation: shot.screen === "auth-resume"
        }
    }
    Loader {
        anchors.fill: parent
        active: shot.screen === "email-required"
        sourceComponent: EmailRequiredScreen {
            services: shot.services
        }
    }
    Loader {
        anchors.fill: parent
        active: shot.screen === "routing"
        sourceComponent: RoutingScreen {}
    }
    Loader {
        anchors.fill: parent
        active: shot.screen === "parental-list"
        sourceComponent: ParentalScreen {}
    }
    Loader {
        anchors.fill: parent
        active: shot.screen === "parental-edit"
        sourceComponent: ParentalEditScreen {
            device: ({ id: 2, title: "Pixel", platform: "android", rules: ({}) })
            presetList: [
                { id: "youtube", title: "YouTube" }, { id: "tiktok", title: "TikTok" },
                { id: "roblox", title: "Roblox" }, { id: "discord", title: "Discord" },
                { id: "twitch", title: "Twitch" }
            ]
        }
    }
    // The banner's four lines, one under the other, above the home screen.
    Loader {
        anchors.fill: parent
        active: shot.screen === "parental-banner"
        sourceComponent: ColumnLayout {
            spacing: 0
            Repeater {
                // None, today, tomorrow, a later date.
                model: [-1, 0, 1, 5]
                delegate: ParentalBanner {
                    required property int modelData
                    Layout.fillWidth: true
                    Component.onCompleted: {
                        const at = new Date()
                        at.setDate(at.getDate() + Math.max(modelData, 0))
                        at.setHours(modelData === 0 ? 23 : 7, modelData === 0 ? 59 : 0, 0, 0)
                        model.opensAt = modelData < 0 ? null : at
                        model.active = true
                    }
                }
            }
            HomeScreen {
                Layout.fillWidth: true
                Layout.fillHeight: true
                server: shot.sampleServers[1]
                status: 0
                health: 0
                badge: Texts.t("plan.basic")
            }
        }
    }
    // The card as the account screen holds it: in a column with the page's margins.
    Loader {
        anchors.fill: parent
        active: shot.screen === "login-code"
        sourceComponent: Item {
            LoginCodeCard {
                services: shot.services
                y: 24
                width: Math.min(parent.width - 32, 520)
                x: (parent.width - width) / 2
            }
        }
    }
    Loader {
        anchors.fill: parent
        active: shot.screen === "support"
        sourceComponent: SupportScreen {
            objectName: "supportPage"
            services: shot.support
        }
    }
    // The card as the account screen holds it: in a column with the page's margins.
    Loader {
        anchors.fill: parent
        active: shot.screen === "about"
        sourceComponent: Item {
            AboutCard {
                services: shot.support
                y: 24
                width: Math.min(parent.width - (parent.width < 400 ? 32 : 40), 560)
                x: (parent.width - width) / 2
            }
        }
    }
    Loader {
        anchors.fill: parent
        active: shot.screen.startsWith("legal")
        sourceComponent: LegalScreen {
            doc: shot.screen === "legal-terms" ? LegalModel.Terms
                 : shot.screen === "legal-eula" ? LegalModel.Eula : LegalModel.Privacy
        }
    }
    // The window shell's two questions over the empty window.
    Loader {
        anchors.fill: parent
        active: shot.screen === "closeask" || shot.screen === "autostart"
        sourceComponent: Item {
            CloseAskDialog {
                objectName: "closeAskDialog"
                Component.onCompleted: if (shot.screen === "closeask") Qt.callLater(open)
            }
            AutostartDialog {
                objectName: "autostartDialog"
                Component.onCompleted: if (shot.screen === "autostart") Qt.callLater(open)
            }
        }
    }
}
