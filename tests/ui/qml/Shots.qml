import QtQuick
import Mirvalo

// One screen over the quiet background, with sample values, for the screenshots.
Item {
    id: shot
    property string screen: "gallery"
    property int status: 2
    property int health: 2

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
        active: shot.screen.startsWith("home")
        sourceComponent: HomeScreen {
            server: shot.screen === "home-ru" ? shot.sampleServers[4] : shot.sampleServers[1]
            status: shot.status
            health: shot.health
            pingMs: 42
            downMbps: 12.3
            upMbps: 0.8
            badge: Texts.t("plan.basic")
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
}
