// Every screen of the QML module loads without a single warning.
#include "api/mirvalo_api.h"
#include "app/fake_vpn.h"
#include "app/open_link.h"
#include "app/root_state.h"
#include "auth/device_id.h"
#include "auth/ref_invite.h"
#include "auth/session_store.h"
#include "content/faq_store.h"
#include "content/support_queue.h"
#include "diag/diag_log.h"
#include "i18n/lang_controller.h"
#include "i18n/mtexts.h"
#include "support/fake_service.h"
#include "support/test_main.h"
#include "support/test_platform.h"
#include "theme/m_colors.h"
#include "theme/motion.h"
#include "theme/theme_controller.h"
#include "ui/qml_singletons.h"
#include "ui/screens/support_services.h"
#include "ui/signin/signin_services.h"

#include <QQmlApplicationEngine>
#include <QQmlEngineExtensionPlugin>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QtTest>

#include "support/qml_warnings.h"

// The macro references the plugin class so the linker keeps the statically linked module and its
// registration runs at startup. It belongs at global scope.
Q_IMPORT_QML_PLUGIN(MirvaloPlugin)

using namespace mirvalo;
using namespace mirvalo::test;

// One slot walks a whole session in a single window, from spinner to onboarding, sign-in and shell
// and then through the pages opened over it. Each step starts from the state the previous one
// left, so the steps can't be reordered freely. Warnings pile up from initTestCase on and are
// judged once, at the end.
class TestQmlLoad : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        // The Controls style has to be chosen before any QML that imports Controls is loaded.
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        installWarningCollector();
    }
    void cleanupTestCase() { removeWarningCollector(); }

    void rootShowsEveryScreenWithoutWarnings() {
        FakeService service;
        service.json("GET", QStringLiteral("/api/web/me"), QJsonDocument(QJsonObject{{"email", "a@b.c"}}));
        TestPlatform tp;
        tp.endpoints = service.endpoints();
        ApiDirectory directory(tp.endpoints, tp.clock, tp.timing);
        SessionStore session(tp.secrets, tp.settings);
        DeviceId deviceId(tp.settings);
        MirvaloApi api(directory, session, deviceId);
        RootState root(api, session, tp.timing);
        LangController lang(tp.platform());
        lang.load();
        MTexts texts(lang);
        MColors colors;
        ThemeController theme(tp.settings, tp.system, colors);
        theme.load();
        MMotion motion;
        installQmlSingletons(texts, colors, theme, motion);

        QQmlApplicationEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        FakeVpn vpn;
        RefInvite invite(tp.settings);
        SignInServices signIn(api, vpn, invite, tp.clock, tp.timing, [](const QString&) { return false; });
        DiagLog diag(tp.platform());
        SupportQueue queue(tp.settings, tp.clock, &diag);
        FaqStore faq(tp.settings, lang);
        DesktopLinkOpener links;
        SupportServices support(SupportServices::Deps{api, queue, faq, lang, links, tp.system, tp.clock,
                                                      &diag, tp.endpoints.supportBotLink,
                                                      tp.endpoints.supportEmail});
        // Initial properties are applied while the root object is being created, so they must be
        // set before load().
        engine.setInitialProperties(
            {{QStringLiteral("root"), QVariant::fromValue(&root)},
             {QStringLiteral("signIn"), QVariant::fromValue(&signIn)},
             {QStringLiteral("support"), QVariant::fromValue(&support)},
             {QStringLiteral("vpn"), QVariant::fromValue(static_cast<QObject*>(&vpn))}});
        engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Mirvalo/Main.qml")));
        // A failed load leaves the list of root objects empty, so this check also guards the
        // first() below.
        QCOMPARE(engine.rootObjects().size(), 1);
        QObject* window = engine.rootObjects().first();
        // Searches the QObject tree, so it tells that a page exists, not that it is visible or has
        // finished its transition.
        const auto shown = [window](const char* name) {
            return window->findChild<QObject*>(name) != nullptr;
        };

        QVERIFY(shown("spinnerPage"));
        root.initState();
        QTRY_VERIFY(shown("onboardingPage"));
        root.openAuth(true);
        QTRY_VERIFY(shown("authPage"));
        // The token goes into the store first, so it is already there when authDone() runs.
        tp.secrets.put(SessionStore::kTokenKey, QStringLiteral("tok"));
        root.authDone();
        QTRY_VERIFY(shown("mainShellPage"));
        QTRY_VERIFY(!shown("authPage"));

        QObject* shell = window->findChild<QObject*>("mainShellPage");
        QObject* back = nullptr;

        // The routing and parental screens open over the shell and lead back.
        for (const auto& [request, page] :
             {std::pair{"routingRequested", "routingPage"}, std::pair{"parentalRequested", "parentalPage"}}) {
            QVERIFY(QMetaObject::invokeMethod(shell, request));
            QTRY_VERIFY(shown(page));
            // The macro re-evaluates the expression until it holds, so back ends up with the last,
            // non-null lookup.
            QTRY_VERIFY((back = drawnItem(window, "pageBack")) != nullptr);
            QVERIFY(QMetaObject::invokeMethod(back, "tapped"));
            // Both pages name their arrow "pageBack"; waiting for this one to go keeps the next
            // round from finding the old arrow.
            QTRY_VERIFY(!shown(page));
            QVERIFY(shown("mainShellPage"));
        }

        // The support page and the three legal pages; the window's back navigation closes each.
        QObject* stack = window->findChild<QObject*>("rootStack");
        // Expects the page to be opened already. The checks expand to a bare return, so the lambda
        // must return void.
        const auto closes = [&](const char* page) {
            QTRY_VERIFY(drawnItem(window, page) != nullptr);
            // Not while the page is still coming in.
            QTRY_VERIFY(!stack->property("busy").toBool());
            // Starts as false, so the true checked below can only have come from back().
            bool closed = false;
            QVERIFY(QMetaObject::invokeMethod(window, "back", Q_RETURN_ARG(bool, closed)));
            QVERIFY(closed);
            // Waits for the stack to settle too, so the next page is requested on an idle stack.
            QTRY_VERIFY(drawnItem(window, page) == nullptr && !stack->property("busy").toBool());
        };
        QVERIFY(QMetaObject::invokeMethod(shell, "supportRequested"));
        closes("supportPage");
        // The support page's header has the back arrow of every pushed page.
        QVERIFY(QMetaObject::invokeMethod(shell, "supportRequested"));
        QTRY_VERIFY(drawnItem(window, "supportPage") != nullptr && !stack->property("busy").toBool());
        // Searching inside the support page rules out an arrow belonging to another page. The wait
        // above ensures the page isn't null here.
        QQuickItem* arrow = drawnItem(drawnItem(window, "supportPage"), "pageBack");
        QVERIFY(arrow != nullptr && arrow->isVisible());
        QVERIFY(QMetaObject::invokeMethod(arrow, "tapped"));
        QTRY_VERIFY(drawnItem(window, "supportPage") == nullptr && !stack->property("busy").toBool());
        // The three documents share one object name, so each must be gone before the next is
        // requested, or the old page would satisfy the check.
        for (int doc = 0; doc < 3; ++doc) {
            QVERIFY(QMetaObject::invokeMethod(shell, "legalRequested", Q_ARG(int, doc)));
            closes("legalPage");
        }
        // With only the shell left, back() must report that it closed nothing; starting from true
        // proves the false is its answer.
        bool closed = true;
        QVERIFY(QMetaObject::invokeMethod(window, "back", Q_RETURN_ARG(bool, closed)));
        QVERIFY(!closed);
        QVERIFY(shown("mainShellPage"));
        QCOMPARE(gWarnings, QStringList());
    }

private:
    // An item by name in the window's visual tree (delegates included).
    static QQuickItem* drawnItem(QObject* window, const char* name) {
        return drawnItem(qobject_cast<QQuickWindow*>(window)->contentItem(), name);
    }
    // Breadth-first search that includes the starting item, returning the match nearest to it, or
    // null if there is none.
    static QQuickItem* drawnItem(QQuickItem* from, const char* name) {
        QList<QQuickItem*> pending{from};
        while (!pending.isEmpty()) {
            QQuickItem* item = pending.takeFirst();
            if (item->objectName() == QLatin1String(name)) {
                return item;
            }
            // Children join the end of the queue: with children A and B, and C under A, the order
            // is from, A, B, C.
            pending += item->childItems();
        }
        return nullptr;
    }
};

MIRVALO_TEST_MAIN(TestQmlLoad)
#include "test_qml_load.moc"
