import QtQuick
import QtQuick.Controls
import Mirvalo

ApplicationWindow {
    id: window
    required property RootState root
    required property SignInServices signIn
    // What the account tab works with.
    property AccountServices accountServices
    // The tunnel the main shell shows.
    property QtObject vpn
    // What the support page, the about card and the legal pages work with.
    property SupportServices support
    // What the household tab works with.
    property HouseholdServices household
    // The connection details' services: the sheet, its timeline and the tray's item.
    property ConnectionServices connection

    width: 420
    height: 760
    // The smallest window every screen is laid out for.
    minimumWidth: 360
    minimumHeight: 640
    visible: true
    title: Texts.t("app.name")
    color: MColors.bg
    font: MStyles.ui(MSizes.textBody)

    // The pages off the first screen come from their files when first shown, not with this window: the
    // first frame loads only the types of the page it shows. After it, they load in the background.
    readonly property var pageFiles: ({
        onboarding: "signin/OnboardingScreen.qml",
        auth: "signin/AuthScreen.qml",
        emailRequired: "signin/EmailRequiredScreen.qml",
        support: "screens/SupportScreen.qml",
        legal: "screens/LegalScreen.qml",
        routing: "screens/RoutingScreen.qml",
        parental: "screens/ParentalScreen.qml"
    })
    readonly property var pageComponents: ({})
    readonly property var warmComponents: ({})
    function pageComponent(name) {
        const made = pageComponents[name]
        if (made && made.status === Component.Ready)
            return made
        // At once, even while its background load runs: that load is then waited for.
        pageComponents[name] = Qt.createComponent(Qt.resolvedUrl(pageFiles[name]))
        return pageComponents[name]
    }
    // Warms the files of every page the first frame did not need.
    function loadPagesLater() {
        for (const name in pageFiles) {
            if (!pageComponents[name] && !warmComponents[name])
                warmComponents[name] = Qt.createComponent(Qt.resolvedUrl(pageFiles[name]), Component.Asynchronous)
        }
    }

    // A root screen's page: the component and its properties. Its signals are joined in `joined`.
    function pageFor(screen) {
        switch (screen) {
        case RootState.Spinner: return { component: spinner, properties: {} }
        case RootState.SigningOut: return { component: signingOut, properties: {} }
        case RootState.Onboarding:
            return { component: pageComponent("onboarding"), properties: { objectName: "onboardingPage" } }
        case RootState.ActivationResume:
            return { component: pageComponent("auth"),
                     properties: { objectName: "activationPage", services: window.signIn, resumeActivation: true } }
        case RootState.EmailRequired:
            return { component: pageComponent("emailRequired"),
                     properties: { objectName: "emailRequiredPage", services: window.signIn } }
        default: return { component: mainShell, properties: {} }
        }
    }
    // The root pages' and the pushed pages' signals, by the page's name.
    function joined(page) {
        if (!page)
            return page
        switch (page.objectName) {
        case "onboardingPage":
            page.start.connect(() => window.root.openAuth(false))
            page.haveAccount.connect(() => window.root.openAuth(true))
            break
        case "authPage":
            page.done.connect(() => window.root.authDone())
            break
        case "activationPage":
            page.done.connect(() => window.root.activationDone())
            page.activationCancelled.connect(() => window.root.activationCancelled())
            break
        case "emailRequiredPage":
            page.done.connect(() => window.root.emailDone())
            page.logout.connect(() => window.root.emailLogout())
            break
        case "supportPage":
        case "legalPage":
            page.back.connect(() => window.back())
            break
        }
        return page
    }
    function showScreen(immediate) {
        const page = window.pageFor(window.root.screen)
        window.joined(stack.replace(null, page.component, page.properties,
                                    immediate ? StackView.Immediate : StackView.Transition))
    }
    function pushPage(name, properties) {
        return window.joined(stack.push(window.pageComponent(name), properties))
    }

    StackView {
        id: stack
        objectName: "rootStack"
        anchors.fill: parent
        // Keys that no page took: Escape, Alt+Left and the system's back key close a pushed page.
        Keys.onPressed: (event) => {
            const altLeft = event.key === Qt.Key_Left && event.modifiers === Qt.AltModifier
            if (event.key === Qt.Key_Escape || event.key === Qt.Key_Back || altLeft || event.matches(StandardKey.Back))
                event.accepted = window.back()
        }
        // A pushed page takes the keys (opened by a click, it would leave them on the page under
        // it); closing it gives them back to the control that opened it.
        property int _depth: 1
        property var _openers: []
        onCurrentItemChanged: {
            const page = currentItem
            if (depth > _depth && page) {
                // The new page may have taken the keys already as it came in.
                const below = stack.get(depth - 2)
                const opener = [window._focusNow, window._focusBefore].find(item => window.within(item, below))
                _openers.push(opener ?? null)
                if (!page.activeFocus)
                    page.forceActiveFocus()
            } else if (depth < _depth) {
                const opener = _openers.pop()
                // Once the page under is shown again.
                Qt.callLater(() => {
                    if (opener && opener.visible)
                        opener.forceActiveFocus(Qt.TabFocusReason)
                    else if (stack.currentItem === page && page)
                        page.forceActiveFocus()
                })
            }
            if (depth <= 1)
                _openers = []
            _depth = depth
        }
    }
    // The mouse's back button does the same, wherever the pointer is.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.BackButton
        onClicked: window.back()
    }

    // The last two holders of the keys: an opener is found among them once its page has come.
    property Item _focusNow: null
    property Item _focusBefore: null
    onActiveFocusItemChanged: {
        _focusBefore = _focusNow
        _focusNow = activeFocusItem
    }
    function within(item, ancestor) {
        for (let at = item; at && ancestor; at = at.parent) {
            if (at === ancestor)
                return true
        }
        return false
    }

    // The general back navigation: closes a page the shell pushed; false when there is none.
    function back(): bool {
        const page = stack.currentItem
        if (stack.depth < 2 || stack.busy || !page || page.objectName === "authPage")
            return false
        window.leave(page, null)
        return true
    }
    // Leaves `page` once nothing of it would be lost (a page with unsaved edits asks first), then
    // runs `next`.
    function leave(page, next) {
        const go = () => {
            if (stack.currentItem === page)
                stack.pop()
            if (next)
                next()
        }
        if (page.leaveAsk)
            page.leaveAsk.leave(go)
        else
            go()
    }
    // The window is about to close: a page with unsaved edits keeps it open and asks; the window
    // closes again once the edits are saved or dropped. True when it asked.
    function holdClose() {
        const page = stack.currentItem
        if (!page || !page.leaveAsk || !page.leaveAsk.unsaved)
            return false
        window.leave(page, () => window.close())
        return true
    }
    // Without the tray's runner the close reaches the window itself.
    onClosing: (close) => {
        if (window.holdClose())
            close.accepted = false
    }

    Connections {
        target: window.root
        // Nobody watched the start-up spinner: the first real screen takes its place at once.
        function onScreenChanged() {
            window.showScreen(stack.currentItem && stack.currentItem.objectName === "spinnerPage")
        }
        function onAuthRequested(loginFirst) {
            window.pushPage("auth", { objectName: "authPage", services: window.signIn, loginFirst: loginFirst })
        }
        function onAuthClosed() {
            if (stack.depth > 1)
                stack.pop()
        }
    }
    // The first frame is out: the other pages' files load meanwhile, so that their first opening is quick.
    readonly property bool firstFrameShown: window.root.firstFrameShown
    onFirstFrameShownChanged: if (firstFrameShown) Qt.callLater(window.loadPagesLater)

    Component { id: spinner; SpinnerPage { objectName: "spinnerPage" } }
    Component { id: signingOut; SpinnerPage { objectName: "signingOutPage"; note: Texts.t("shell.signingOut") } }
    Component {
        id: mainShell
        MainShellView {
            objectName: "mainShellPage"
            shell: window.root.shell
            vpn: window.vpn
            support: window.support
            household: window.household
            connection: window.connection
            onRoutingRequested: window.pushPage("routing", { objectName: "routingPage", shell: Qt.binding(() => window.root.shell) })
            onParentalRequested: window.pushPage("parental", { objectName: "parentalPage", shell: Qt.binding(() => window.root.shell) })
            onSupportRequested: window.pushPage("support", { objectName: "supportPage", services: window.support })
            onLegalRequested: (doc) => window.pushPage("legal", { objectName: "legalPage", doc: doc })
            accountServices: window.accountServices
            signInServices: window.signIn
        }
    }
    // The window shell's two questions and the update this version cannot go on without, over every
    // screen; each is made when first wanted (the first frame needs none of them) and shows on its
    // turn: one root dialog at a time.
    readonly property var madeDialogs: ({})
    function made(name) {
        if (!madeDialogs[name]) {
            const components = { closeAsk: closeAskComponent, mandatoryUpdate: mandatoryUpdateComponent,
                                 autostart: autostartComponent }
            madeDialogs[name] = components[name].createObject(window)
        }
        return madeDialogs[name]
    }
    readonly property bool closeAskWanted: window.root.closeAskOpen
    readonly property bool mandatoryUpdateWanted: !!window.root.updates && window.root.updates.mandatoryOpen
    readonly property bool autostartWanted: window.root.autostartNoticeOpen
    onCloseAskWantedChanged: if (closeAskWanted) made("closeAsk")
    onMandatoryUpdateWantedChanged: if (mandatoryUpdateWanted) made("mandatoryUpdate")
    onAutostartWantedChanged: if (autostartWanted) made("autostart")
    Component.onCompleted: {
        window.showScreen(true)
        if (closeAskWanted) made("closeAsk")
        if (mandatoryUpdateWanted) made("mandatoryUpdate")
        if (autostartWanted) made("autostart")
    }

    Component {
        id: closeAskComponent
        CloseAskDialog {
            objectName: "closeAskDialog"
            readonly property bool wanted: window.root.dialog === RootState.CloseAsk
            onWantedChanged: wanted ? open() : close()
            Component.onCompleted: if (wanted) open()
            onAnswered: keepRunning => window.root.answerCloseAsk(keepRunning)
            onDismissed: window.root.dismissCloseAsk()
        }
    }
    Component {
        id: mandatoryUpdateComponent
        MandatoryUpdateDialog {
            objectName: "mandatoryUpdateDialog"
            prompt: window.root.updates
            turn: window.root.dialog === RootState.MandatoryUpdate
        }
    }
    Component {
        id: autostartComponent
        AutostartDialog {
            objectName: "autostartDialog"
            readonly property bool wanted: window.root.dialog === RootState.AutostartNotice
            busy: window.root.autostartBusy
            onWantedChanged: wanted ? open() : close()
            Component.onCompleted: if (wanted) open()
            onTurnOff: window.root.autostartTurnOff()
            // Closed by the user, not set aside for another dialog's turn.
            onDismissed: if (window.root.dialog === RootState.AutostartNotice) window.root.dismissAutostartNotice()
        }
    }
}
