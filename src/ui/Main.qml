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

    width: 420
    height: 760
    // The smallest window every screen is laid out for.
    minimumWidth: 360
    minimumHeight: 640
    visible: true
    title: Texts.t("app.name")
    color: MColors.bg
    font: MStyles.ui(14)

    function pageFor(screen) {
        switch (screen) {
        case RootState.Spinner: return spinner
        case RootState.SigningOut: return signingOut
        case RootState.Onboarding: return onboarding
        case RootState.ActivationResume: return activation
        case RootState.EmailRequired: return emailRequired
        default: return mainShell
        }
    }

    StackView {
        id: stack
        objectName: "rootStack"
        anchors.fill: parent
        initialItem: window.pageFor(window.root.screen)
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
            const fromSpinner = stack.currentItem && stack.currentItem.objectName === "spinnerPage"
            stack.replace(null, window.pageFor(window.root.screen), {},
                          fromSpinner ? StackView.Immediate : StackView.Transition)
        }
        function onAuthRequested(loginFirst) { stack.push(auth, { loginFirst: loginFirst }) }
        function onAuthClosed() {
            if (stack.depth > 1)
                stack.pop()
        }
    }

    Component { id: spinner; SpinnerPage { objectName: "spinnerPage" } }
    Component { id: signingOut; SpinnerPage { objectName: "signingOutPage"; note: Texts.t("shell.signingOut") } }
    Component {
        id: onboarding
        OnboardingScreen {
            objectName: "onboardingPage"
            onStart: window.root.openAuth(false)
            onHaveAccount: window.root.openAuth(true)
        }
    }
    Component {
        id: auth
        AuthScreen {
            objectName: "authPage"
            services: window.signIn
            onDone: window.root.authDone()
        }
    }
    Component {
        id: activation
        AuthScreen {
            objectName: "activationPage"
            services: window.signIn
            resumeActivation: true
            onDone: window.root.activationDone()
            onActivationCancelled: window.root.activationCancelled()
        }
    }
    Component {
        id: emailRequired
        EmailRequiredScreen {
            objectName: "emailRequiredPage"
            services: window.signIn
            onDone: window.root.emailDone()
            onLogout: window.root.emailLogout()
        }
    }
    Component {
        id: mainShell
        MainShellView {
            objectName: "mainShellPage"
            shell: window.root.shell
            vpn: window.vpn
            support: window.support
            household: window.household
            onRoutingRequested: stack.push(routingPage)
            onParentalRequested: stack.push(parentalPage)
            onSupportRequested: stack.push(supportPage)
            onLegalRequested: (doc) => stack.push(legalPage, { doc: doc })
            accountServices: window.accountServices
            signInServices: window.signIn
        }
    }
    Component {
        id: supportPage
        SupportScreen {
            objectName: "supportPage"
            services: window.support
            onBack: window.back()
        }
    }
    Component {
        id: legalPage
        LegalScreen {
            objectName: "legalPage"
            onBack: window.back()
        }
    }
    Component {
        id: routingPage
        RoutingScreen {
            objectName: "routingPage"
            shell: window.root.shell
        }
    }
    Component {
        id: parentalPage
        ParentalScreen {
            objectName: "parentalPage"
            shell: window.root.shell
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
