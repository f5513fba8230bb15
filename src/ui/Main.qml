import QtQuick
import QtQuick.Controls
import Mirvalo

ApplicationWindow {
    id: window
    required property RootState root

    width: 420
    height: 760
    minimumWidth: 360
    minimumHeight: 560
    visible: true
    title: Texts.t("app.name")
    color: MColors.bg
    font: MStyles.ui(14)

    function pageFor(screen) {
        switch (screen) {
        case RootState.Spinner: return spinner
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
    }

    Connections {
        target: window.root
        function onScreenChanged() { stack.replace(null, window.pageFor(window.root.screen)) }
        function onAuthRequested(loginFirst) { stack.push(auth, { loginFirst: loginFirst }) }
        function onAuthClosed() {
            if (stack.depth > 1)
                stack.pop()
        }
    }

    Component { id: spinner; SpinnerPage { objectName: "spinnerPage" } }
    Component {
        id: onboarding
        PlaceholderPage {
            objectName: "onboardingPage"
            heading: Texts.t("onb.title")
            actions: [
                { label: Texts.t("onb.start"), run: () => window.root.openAuth(false) },
                { label: Texts.t("onb.haveAccount"), run: () => window.root.openAuth(true) }
            ]
        }
    }
    Component {
        id: auth
        PlaceholderPage {
            property bool loginFirst: true
            objectName: "authPage"
            heading: loginFirst ? "Sign in" : "Sign up"
            actions: [{ label: "Back", run: () => stack.pop() }]
        }
    }
    Component {
        id: activation
        PlaceholderPage {
            objectName: "activationPage"
            heading: "Activation"
            actions: [{ label: "Cancel", run: () => window.root.activationCancelled() }]
        }
    }
    Component {
        id: emailRequired
        PlaceholderPage {
            objectName: "emailRequiredPage"
            heading: "E-mail"
            actions: [{ label: "Sign out", run: () => window.root.emailLogout() }]
        }
    }
    Component {
        id: mainShell
        PlaceholderPage {
            objectName: "mainShellPage"
            heading: "Mirvalo"
            actions: [{ label: "Sign out", run: () => window.root.shellLogout() }]
        }
    }
}
