// The sign-in family's QML views, loaded from the QML module, bind to their view models without a
// single warning, keep a name on every control a window test drives, and fit their texts.
#include "i18n/lang_controller.h"
#include "i18n/mstrings.h"
#include "i18n/mtexts.h"
#include "signin_fixture.h"
#include "support/test_main.h"
#include "theme/m_colors.h"
#include "theme/motion.h"
#include "theme/theme_controller.h"
#include "ui/qml_singletons.h"
#include "ui/signin/auth_view_model.h"
#include "ui/signin/email_required_view_model.h"
#include "ui/signin/login_code_view_model.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlEngineExtensionPlugin>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QtTest>

#include "support/qml_warnings.h"

// The QML module is linked in statically. Without this reference the linker may leave its plugin
// out, and the import of the module would then fail at run time.
Q_IMPORT_QML_PLUGIN(MirvaloPlugin)

using namespace mirvalo;
using namespace mirvalo::test;

namespace {

// The argument is a bare file name with its extension, resolved inside the module's resource
// folder.
QUrl view(const QString& file) {
    return QUrl(QStringLiteral("qrc:/qt/qml/Mirvalo/signin/") + file);
}

// A type written in QML gets a generated class name, its own name followed by a suffix such as
// _QMLTYPE_12, so inherits() with the plain name would not match. The prefix is compared at each
// level up the chain, which also finds types built on top of qmlType. Any class whose name merely
// begins with the same letters matches as well.
bool isA(const QObject* object, const char* qmlType) {
    for (const QMetaObject* meta = object->metaObject(); meta; meta = meta->superClass()) {
        if (QLatin1String(meta->className()).startsWith(QLatin1String(qmlType))) {
            return true;
        }
    }
    return false;
}

// What a person can press or type into.
bool interactive(const QObject* object) {
    // The Qt Quick classes are private, so they are matched by name. inherits() also accepts
    // classes derived from them, such as tab buttons.
    return object->inherits("QQuickAbstractButton") || object->inherits("QQuickTextField") ||
           isA(object, "MButton");
}

// Walks the visual tree depth first, starting with the root itself. It follows childItems() and
// not QObject children, and it returns hidden items too, so callers that care must filter.
QList<QQuickItem*> items(QQuickItem* root) {
    QList<QQuickItem*> all{root};
    for (QQuickItem* child : root->childItems()) {
        all += items(child);
    }
    return all;
}

// isVisible() already takes hidden ancestors into account, but opacity() is the item's own value:
// an item inside a fully transparent parent still counts as shown.
bool shown(const QQuickItem* item) {
    return item->isVisible() && item->opacity() > 0;
}

} // namespace

class TestSignInViews : public QObject {
    Q_OBJECT

    std::unique_ptr<SignInFixture> f;
    std::unique_ptr<LangController> lang;
    std::unique_ptr<MTexts> texts;
    std::unique_ptr<MColors> colors;
    std::unique_ptr<ThemeController> theme;
    std::unique_ptr<MMotion> motion;
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QQuickWindow> window;

    // The view, shown in a window of `size` with `properties` set before it completes; every view
    // but onboarding takes the services.
    QQuickItem* show(const QString& file, QVariantMap properties = {}, QSize size = QSize(420, 760)) {
        // The file is a resource, so it loads synchronously and the object can be created on the
        // next lines without waiting for a status.
        QQmlComponent component(engine.get(), view(file));
        if (file != QLatin1String("OnboardingScreen.qml")) {
            // Given as an initial property so that the first bindings already see the services.
            // Onboarding is left out because setting a property that a view does not have produces
            // a warning of its own.
            properties.insert(QStringLiteral("services"), QVariant::fromValue(f->services.get()));
        }
        QObject* object = component.createWithInitialProperties(properties);
        if (!object) {
            // Kept with the warnings so that a caller can print why the view failed to load.
            gWarnings << component.errorString();
            return nullptr;
        }
        auto* item = qobject_cast<QQuickItem*>(object);
        // The two parents do different jobs. The QObject parent makes the window own the view, so
        // it goes away with the window, and the visual parent puts it into the scene.
        item->setParent(window.get());
        item->setParentItem(window->contentItem());
        window->resize(size);
        // Nothing anchors the view to the window, so resizing the window alone would leave the
        // item at its own size.
        item->setSize(size);
        return item;
    }

    // The states every sign-in view can be in, reached through its view model.
    void addStates() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QVariantMap>("properties");
        // The number is for reach(): 0 leaves the page as it opened, 1 to 3 select that tab, and 4
        // is the e-mail tab with its code form open.
        QTest::addColumn<int>("state");
        QTest::newRow("onboarding") << "OnboardingScreen.qml" << QVariantMap{} << 0;
        QTest::newRow("sign-up tab") << "AuthScreen.qml" << QVariantMap{} << 0;
        QTest::newRow("telegram tab") << "AuthScreen.qml" << QVariantMap{} << 1;
        QTest::newRow("code tab") << "AuthScreen.qml" << QVariantMap{} << 2;
        QTest::newRow("e-mail tab") << "AuthScreen.qml" << QVariantMap{{"loginFirst", true}} << 3;
        QTest::newRow("e-mailed code form") << "AuthScreen.qml" << QVariantMap{{"loginFirst", true}} << 4;
        QTest::newRow("activation") << "AuthScreen.qml" << QVariantMap{{"resumeActivation", true}} << 0;
        QTest::newRow("e-mail required") << "EmailRequiredScreen.qml" << QVariantMap{} << 0;
        QTest::newRow("login-code card") << "LoginCodeCard.qml" << QVariantMap{} << 0;
    }
    void reach(QQuickItem* page, int state) {
        // Pages without an AuthViewModel have no tabs, so the search finds nothing and the state
        // is ignored.
        if (auto* vm = page->findChild<AuthViewModel*>(); vm && state > 0) {
            // State 4 is no tab of its own: min(4, 3) selects tab 3, and the code form is then
            // opened on it.
            vm->switchTab(std::min(state, 3));
            if (state == 4) {
                vm->showEmailCodeForm();
            }
        }
    }

    // The view of the current row of `addStates`, in its state.
    QQuickItem* showState(QSize size = QSize(420, 760)) {
        QFETCH(QString, file);
        QFETCH(QVariantMap, properties);
        QFETCH(int, state);
        QQuickItem* page = show(file, properties, size);
        if (page) {
            reach(page, state);
        }
        return page;
    }

private Q_SLOTS:
    void initTestCase() {
        // The style has to be chosen before the first Qt Quick Controls type is loaded, hence once
        // here and not in init(). A fixed one also keeps sizes and class names from depending on
        // the platform.
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        installWarningCollector();
    }
    void cleanupTestCase() { removeWarningCollector(); }

    void init() {
        // Cleared before anything is built, so warnings left by the previous test do not count
        // against this one.
        gWarnings.clear();
        f = std::make_unique<SignInFixture>();
        lang = std::make_unique<LangController>(f->platform.platform());
        lang->load();
        texts = std::make_unique<MTexts>(*lang);
        colors = std::make_unique<MColors>();
        theme = std::make_unique<ThemeController>(f->platform.settings, f->platform.system, *colors);
        theme->load();
        motion = std::make_unique<MMotion>();
        // Done before the engine and the views exist, so the QML singletons refer to the objects
        // of this test and not to those of the one before.
        installQmlSingletons(*texts, *colors, *theme, *motion);
        engine = std::make_unique<QQmlEngine>();
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        window = std::make_unique<QQuickWindow>();
        window->resize(420, 760);
        window->show();
    }
    void cleanup() {
        // Taken down in the reverse order of init(). The window goes first because it owns the
        // view, whose bindings use the engine, the singletons and the services. The theme goes
        // before the colours it was built on, the texts before the language, and the fixture last.
        window.reset();
        engine.reset();
        motion.reset();
        theme.reset();
        colors.reset();
        texts.reset();
        lang.reset();
        f.reset();
    }

    void loadsWithoutWarnings_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QVariantMap>("properties");
        // The marker is the name of an item that has to be found and become visible. A view that
        // loads cleanly but opens in the wrong state fails on it.
        QTest::addColumn<QString>("marker");
        QTest::newRow("onboarding") << "OnboardingScreen.qml" << QVariantMap{} << "onboardingStart";
        QTest::newRow("sign-up tab") << "AuthScreen.qml" << QVariantMap{} << "authRegister";
        QTest::newRow("e-mail tab") << "AuthScreen.qml" << QVariantMap{{"loginFirst", true}} << "authLogin";
        QTest::newRow("activation resumed")
            << "AuthScreen.qml" << QVariantMap{{"resumeActivation", true}} << "activationOverlay";
        QTest::newRow("e-mail required") << "EmailRequiredScreen.qml" << QVariantMap{} << "emailRequiredSend";
        QTest::newRow("login-code card") << "LoginCodeCard.qml" << QVariantMap{} << "loginCodeGet";
    }
    void loadsWithoutWarnings() {
        QFETCH(QString, file);
        QFETCH(QVariantMap, properties);
        QFETCH(QString, marker);
        QQuickItem* item = show(file, properties);
        // If the view was not created, the message shows the component's errors that show() has
        // added.
        QVERIFY2(item, qPrintable(gWarnings.join('\n')));
        auto* target = item->findChild<QQuickItem*>(marker);
        QVERIFY(target);
        QTRY_VERIFY(target->isVisible());
        // Leaves time for bindings, timers and animations that run after loading, since they can
        // warn as well.
        QTest::qWait(50);
        QCOMPARE(gWarnings, QStringList());
    }

    // The tab buttons drive the view model, and its state drives what is shown.
    void tabsAndErrorsReachTheView() {
        QQuickItem* page = show(QStringLiteral("AuthScreen.qml"));
        QVERIFY(page);
        auto* vm = page->findChild<AuthViewModel*>();
        QVERIFY(vm);
        QCOMPARE(vm->tab(), AuthViewModel::AuthTab::Reg);
        QObject* emailTab = page->findChild<QObject*>("authTab3");
        QVERIFY(emailTab);
        QVERIFY(QMetaObject::invokeMethod(emailTab, "clicked"));
        QCOMPARE(vm->tab(), AuthViewModel::AuthTab::Email);
        vm->login();
        auto* error = page->findChild<QQuickItem*>("authError");
        QTRY_VERIFY(error->isVisible());
        QCOMPARE(error->property("text").toString(), vm->error());
        QCOMPARE(gWarnings, QStringList());
    }

    // A window test finds every button, link, tab and field by its name.
    void everyControlHasAName_data() { addStates(); }
    void everyControlHasAName() {
        QQuickItem* page = showState();
        QVERIFY(page);
        QStringList unnamed;
        for (QQuickItem* item : items(page)) {
            if (interactive(item) && item->objectName().isEmpty()) {
                unnamed << QString::fromLatin1(item->metaObject()->className());
            }
        }
        QCOMPARE(unnamed, QStringList());
    }

    // Calling clicked() on a named call-to-action runs its action: each of these refuses the empty
    // form with its own message, before any request.
    void namedCallToActionRunsItsAction_data() {
        // No properties are needed here, because reach() selects the tab after the page has
        // loaded.
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::newRow("sign up") << "AuthScreen.qml" << 0 << "authRegister"
                                 << "auth.needName";
        QTest::newRow("code") << "AuthScreen.qml" << 2 << "authVerifyCode"
                              << "auth.needCode";
        QTest::newRow("e-mail") << "AuthScreen.qml" << 3 << "authLogin"
                                << "auth.checkEmail";
        QTest::newRow("e-mailed code") << "AuthScreen.qml" << 4 << "authEmailCodeSend"
                                       << "auth.checkEmail";
        QTest::newRow("e-mail required") << "EmailRequiredScreen.qml" << 0 << "emailRequiredSend"
                                         << "auth.checkEmail";
    }
    void namedCallToActionRunsItsAction() {
        QFETCH(QString, file);
        QFETCH(int, state);
        QFETCH(QString, name);
        QFETCH(QString, message);
        QQuickItem* page = show(file);
        QVERIFY(page);
        reach(page, state);
        QObject* button = page->findChild<QObject*>(name);
        QVERIFY(button);
        QVERIFY(QMetaObject::invokeMethod(button, "clicked"));
        // Both pages are searched for the type SignInForm, so one lookup serves the view models of
        // either page.
        auto* form = page->findChild<SignInForm*>();
        // Checked at once without waiting: the refusal has to happen inside the click, before
        // control returns to the event loop.
        QCOMPARE(form->error(), mt(message));
        QCOMPARE(f->service.allRequests().size(), 0);
    }

    // A field's text set from outside reaches the view model; the invite code turns upper case.
    void fieldsFeedTheViewModel() {
        // Saved before the page is made, so this covers a stored code filling the field. It is
        // stored as k7m2 and has to appear as K7M2.
        f->refInvite->save(QStringLiteral("k7m2"));
        QQuickItem* page = show(QStringLiteral("AuthScreen.qml"));
        QVERIFY(page);
        auto* vm = page->findChild<AuthViewModel*>();
        QObject* invite = page->findChild<QObject*>("authInvite");
        QTRY_COMPARE(invite->property("text").toString(), QStringLiteral("K7M2"));
        // Changing the property from code stands in for typing: it raises the text's change signal
        // but not the one reserved for edits by the user.
        QVERIFY(invite->setProperty("text", QStringLiteral("k7m2pq4")));
        QCOMPARE(vm->invite(), QStringLiteral("K7M2PQ4"));
        // The upper-case form must reach three places: the model, the field that held the
        // lower-case text, and the stored pending invite.
        QCOMPARE(invite->property("text").toString(), QStringLiteral("K7M2PQ4"));
        QCOMPARE(f->refInvite->pending(), QStringLiteral("K7M2PQ4"));

        QVERIFY(page->findChild<QObject*>("authRegEmail")
                    ->setProperty("text", QStringLiteral("vera@example.org")));
        QCOMPARE(vm->email(), QStringLiteral("vera@example.org"));
        // The e-mail is one value across the tabs.
        vm->switchTab(3);
        // This is a different field from the one filled above, on another tab, so its text can
        // only have come through the model.
        QCOMPARE(page->findChild<QObject*>("authEmail")->property("text").toString(),
                 QStringLiteral("vera@example.org"));
        QCOMPARE(gWarnings, QStringList());
    }

    // While a call runs its button gives way to a spinner; the reply brings the button back.
    void busyCallToActionShowsASpinner() {
        // The delay of 300 ms leaves room to look at the busy state. The reply is a refusal, so
        // the page stays and the button has to return.
        f->service.route(
            "POST", QStringLiteral("/api/web/auth/email"),
            FakeService::delayed(LocalReply::json(R"({"detail":"invalid_credentials"})", 401), 300));
        QQuickItem* page = show(QStringLiteral("AuthScreen.qml"), {{"loginFirst", true}});
        QVERIFY(page);
        auto* vm = page->findChild<AuthViewModel*>();
        // Both fields are filled so that the click gets past the local checks and starts a
        // request.
        vm->setEmail(QStringLiteral("vera@example.org"));
        vm->setPassword(QStringLiteral("secret-pass"));
        auto* login = page->findChild<QQuickItem*>("authLogin");
        QVERIFY(QMetaObject::invokeMethod(login, "clicked"));
        QVERIFY(vm->busy());
        QVERIFY(!login->isVisible());
        QQuickItem* spinner = nullptr;
        // The spinner is looked for by type among the items around the button, since it takes the
        // button's place under the same parent.
        for (QQuickItem* item : items(login->parentItem())) {
            if (item->inherits("QQuickBusyIndicator") && item->isVisible()) {
                spinner = item;
            }
        }
        QVERIFY(spinner);
        QTRY_VERIFY(!vm->busy());
        QVERIFY(login->isVisible());
        // The very item found while busy is checked again, so a spinner that simply stays on is
        // noticed.
        QVERIFY(!spinner->isVisible());
        auto* error = page->findChild<QQuickItem*>("authError");
        QVERIFY(error->isVisible());
        // Compared with the palette in force and not with a fixed value, so a change of the
        // palette does not break the test.
        QCOMPARE(error->property("color").value<QColor>(), colors->red());
    }

    // The four tab labels are drawn at one size, and each fits its tab.
    void tabLabelsShareOneSizeThatFits_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("width");
        // Two languages at three widths give six rows, named like "ru, 360".
        for (const char* language : {"ru", "en"}) {
            for (const int width : {360, 420, 1100}) {
                QTest::addRow("%s, %d", language, width) << QString::fromLatin1(language) << width;
            }
        }
    }
    void tabLabelsShareOneSizeThatFits() {
        QFETCH(QString, language);
        QFETCH(int, width);
        // Set before the page is created, so the labels are measured in this language from the
        // start.
        lang->setLangName(language);
        QQuickItem* page = show(QStringLiteral("AuthScreen.qml"), {}, QSize(width, 640));
        QVERIFY(page);
        QTest::qWait(20);
        // A set keeps equal values once, so four labels at one size leave a single entry.
        QSet<int> sizes;
        for (int i = 0; i < 4; ++i) {
            auto* tab = page->findChild<QQuickItem*>(QStringLiteral("authTab%1").arg(i));
            QVERIFY(tab);
            auto* label = tab->property("contentItem").value<QQuickItem*>();
            QVERIFY(label);
            sizes << label->property("font").value<QFont>().pixelSize();
            // contentWidth is the width the text takes up and width() is the room the tab gives
            // its label. The message prints both when the text is too wide.
            const qreal need = label->property("contentWidth").toReal();
            QVERIFY2(need <= label->width(), qPrintable(QStringLiteral("%1: %2 of %3")
                                                            .arg(label->property("text").toString())
                                                            .arg(need)
                                                            .arg(label->width())));
        }
        QCOMPARE(sizes.size(), 1);
        // Shrinking the labels to fit has limits: one common size must still lie between 9 and 13
        // pixels. pixelSize() is -1 for a font set in points, so that would fail here too.
        QVERIFY(*sizes.cbegin() >= 9 && *sizes.cbegin() <= 13);
    }

    // A bot link the system could not open shows with its Copy control, which copies it.
    void anUnopenedLinkShowsItsCopyControl() {
        QQuickItem* page = show(QStringLiteral("AuthScreen.qml"));
        QVERIFY(page);
        auto* vm = page->findChild<AuthViewModel*>();
        QVERIFY(vm);
        vm->switchTab(int(AuthViewModel::AuthTab::BotCode));
        auto* copy = page->findChild<QQuickItem*>(QStringLiteral("authBotCodeCopy"));
        QVERIFY(copy);
        QVERIFY(!copy->isVisible());
        f->openerWorks = false;
        vm->openBotForCode();
        QTRY_VERIFY(copy->isVisible());
        auto* button = copy->findChild<QQuickItem*>(QStringLiteral("linkCopy"));
        QVERIFY(button);
        QVERIFY(QMetaObject::invokeMethod(button, "tapped"));
        QCOMPARE(f->clipboard.text(), f->services->botCodeLink());
        QCOMPARE(gWarnings, QStringList());
    }

    // Styling is for the view to draw: a plain text never shows a tag of it ("<b>", "</font>").
    void noTextShowsItsMarkup_data() { addStates(); }
    void noTextShowsItsMarkup() {
        QQuickItem* page = showState();
        QVERIFY(page);
        static const QRegularExpression tag(QStringLiteral("</?(b|i|font|br)\\b"));
        for (QQuickItem* item : items(page)) {
            if (shown(item) && item->inherits("QQuickText") &&
                item->property("textFormat").toInt() == Qt::PlainText) {
                const QString text = item->property("text").toString();
                QVERIFY2(!tag.match(text).hasMatch(), qPrintable(text));
            }
        }
    }

    // At the narrowest window, in Russian, no button label is wider than its button and no text
    // runs past the page.
    void russianTextsFitTheNarrowestWindow_data() { addStates(); }
    void russianTextsFitTheNarrowestWindow() {
        lang->setLangName(QStringLiteral("ru"));
        // The settled layout: a new tab's form slides in from the right; the activation keeps its
        // tunnel note while the account is asked for.
        motion->setEnabled(false);
        f->service.hang("GET", QStringLiteral("/api/web/me"));
        QQuickItem* page = showState(QSize(360, 640));
        QVERIFY(page);
        // Waits for the layout to settle rather than a fixed time: under load a slide can take
        // longer than any pause, and a text that never fits still fails once the wait is over.
        QString overflow;
        const auto fits = [&] {
            overflow = firstOverflow(page);
            return overflow.isEmpty();
        };
        QTRY_VERIFY2_WITH_TIMEOUT(fits(), qPrintable(overflow), 3000);
    }

private:
    // The first shown text that leaves the page or crowds its button; empty when all fit.
    QString firstOverflow(QQuickItem* page) {
        for (QQuickItem* item : items(page)) {
            if (!shown(item) || !item->inherits("QQuickText")) {
                continue;
            }
            const QString text = item->property("text").toString();
            const QRectF box = item->mapRectToItem(page, QRectF(0, 0, item->width(), item->height()));
            if (box.left() < -0.5 || box.right() > page->width() + 0.5) {
                return QStringLiteral("%1: %2 to %3").arg(text).arg(box.left()).arg(box.right());
            }
            QQuickItem* button = item->parentItem() ? item->parentItem()->parentItem() : nullptr;
            if (button && isA(button, "MButton")) {
                const qreal need = item->property("implicitWidth").toReal();
                if (need > button->width() - 16) {
                    return QStringLiteral("%1: %2 of %3").arg(text).arg(need).arg(button->width());
                }
            }
        }
        return {};
    }
};

MIRVALO_TEST_MAIN(TestSignInViews)
#include "test_signin_views.moc"
