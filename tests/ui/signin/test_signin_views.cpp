// The sign-in family's QML views load and bind to their view models without a single warning.
#include "i18n/lang_controller.h"
#include "i18n/mtexts.h"
#include "signin_fixture.h"
#include "ui/signin/auth_view_model.h"
#include "ui/signin/email_required_view_model.h"
#include "ui/signin/login_code_view_model.h"
#include "ui/signin/onboarding_view_model.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QtTest>

#include "support/qml_warnings.h"

using namespace mirvalo;
using namespace mirvalo::test;

namespace {

QUrl view(const QString& file) {
    return QUrl::fromLocalFile(QStringLiteral(MIRVALO_SOURCE_DIR "/src/ui/signin/") + file);
}

} // namespace

class TestSignInViews : public QObject {
    Q_OBJECT

    std::unique_ptr<SignInFixture> f;
    std::unique_ptr<LangController> lang;
    std::unique_ptr<MTexts> texts;
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QQuickWindow> window;

    // The view, shown in a window with `properties` set before it completes; every view but
    // onboarding takes the services.
    QQuickItem* show(const QString& file, QVariantMap properties = {}) {
        QQmlComponent component(engine.get(), view(file));
        if (file != QLatin1String("OnboardingScreen.qml")) {
            properties.insert(QStringLiteral("services"), QVariant::fromValue(f->services.get()));
        }
        QObject* object = component.createWithInitialProperties(properties);
        if (!object) {
            gWarnings << component.errorString();
            return nullptr;
        }
        auto* item = qobject_cast<QQuickItem*>(object);
        item->setParent(window.get());
        item->setParentItem(window->contentItem());
        item->setSize(QSizeF(420, 760));
        return item;
    }

private Q_SLOTS:
    void initTestCase() {
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        installWarningCollector();
        qmlRegisterType<AuthViewModel>("Mirvalo", 1, 0, "AuthViewModel");
        qmlRegisterType<EmailRequiredViewModel>("Mirvalo", 1, 0, "EmailRequiredViewModel");
        qmlRegisterType<LoginCodeViewModel>("Mirvalo", 1, 0, "LoginCodeViewModel");
        qmlRegisterType<OnboardingViewModel>("Mirvalo", 1, 0, "OnboardingViewModel");
        qmlRegisterUncreatableType<SignInServices>("Mirvalo", 1, 0, "SignInServices",
                                                   QStringLiteral("Made by the composition root"));
    }
    void cleanupTestCase() { removeWarningCollector(); }

    void init() {
        gWarnings.clear();
        f = std::make_unique<SignInFixture>();
        lang = std::make_unique<LangController>(f->platform.platform());
        texts = std::make_unique<MTexts>(*lang);
        engine = std::make_unique<QQmlEngine>();
        qmlRegisterSingletonInstance("Mirvalo", 1, 0, "Texts", texts.get());
        window = std::make_unique<QQuickWindow>();
        window->resize(420, 760);
        window->show();
    }
    void cleanup() {
        window.reset();
        engine.reset();
        texts.reset();
        lang.reset();
        f.reset();
    }

    void loadsWithoutWarnings_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QVariantMap>("properties");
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
        QVERIFY2(item, qPrintable(gWarnings.join('\n')));
        auto* target = item->findChild<QQuickItem*>(marker);
        QVERIFY(target);
        QTRY_VERIFY(target->isVisible());
        QTest::qWait(50);
        QCOMPARE(gWarnings, QStringList());
    }

    // The tab buttons drive the view model, and its state drives what is shown.
    void tabsAndErrorsReachTheView() {
        QQuickItem* page = show(QStringLiteral("AuthScreen.qml"));
        QVERIFY(page);
        auto* vm = page->findChild<AuthViewModel*>();
        QVERIFY(vm);
        QCOMPARE(vm->tab(), AuthViewModel::AuthTab::reg);
        QObject* emailTab = page->findChild<QObject*>("authTab3");
        QVERIFY(emailTab);
        QVERIFY(QMetaObject::invokeMethod(emailTab, "clicked"));
        QCOMPARE(vm->tab(), AuthViewModel::AuthTab::email);
        vm->login();
        auto* error = page->findChild<QQuickItem*>("authError");
        QTRY_VERIFY(error->isVisible());
        QCOMPARE(error->property("text").toString(), vm->error());
        QCOMPARE(gWarnings, QStringList());
    }
};

QTEST_MAIN(TestSignInViews)
#include "test_signin_views.moc"
