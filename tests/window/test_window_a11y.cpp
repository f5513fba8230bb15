// The client as a screen reader reads it: on every screen, with every dialog and sheet of the screen
// open in turn, in both languages, the accessibility tree names each control it offers, and offers
// as a control everything Tab reaches.
#include "support/test_main.h"
#include "theme/text_styles.h"
#include "window/demo_client.h"

#include <QAccessible>
#include <QGuiApplication>
#include <QMetaEnum>
#include <QQmlContext>
#include <QQmlEngineExtensionPlugin>
#include <QQuickStyle>
#include <QRegularExpression>
#include <QtTest>

Q_IMPORT_QML_PLUGIN(MirvaloPlugin)

using namespace mirvalo;
using namespace mirvalo::test;

namespace {

const QString kShell = QStringLiteral("mainShellPage");

// The roles a user acts on, which Narrator announces by name.
bool interactive(QAccessible::Role role) {
    switch (role) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::PageTab:
    case QAccessible::ListItem:
    case QAccessible::MenuItem:
    case QAccessible::Link:
    case QAccessible::EditableText:
    case QAccessible::ComboBox:
    case QAccessible::SpinBox:
    case QAccessible::Slider:
        return true;
    default:
        return false;
    }
}

QString roleName(QAccessible::Role role) {
    return QString::fromLatin1(QMetaEnum::fromType<QAccessible::Role>().valueToKey(role));
}

// The QML type of an object, without the suffix the engine gives it.
QString typeOf(const QObject* object) {
    static const QRegularExpression suffix(QStringLiteral("_QML(TYPE)?_\\d+$"));
    return QString::fromLatin1(object->metaObject()->className()).remove(suffix);
}

// Where an item sits: its named ancestors, then its type, name and the file that declares it.
QString pathOf(const QObject* object) {
    QStringList parts;
    const auto* item = qobject_cast<const QQuickItem*>(object);
    for (QQuickItem* up = item ? item->parentItem() : nullptr; up != nullptr; up = up->parentItem()) {
        if (!up->objectName().isEmpty()) {
            parts.prepend(up->objectName());
        }
    }
    QString self = typeOf(object);
    if (!object->objectName().isEmpty()) {
        self += QLatin1Char('#') + object->objectName();
    }
    if (const QQmlContext* context = qmlContext(object)) {
        self += QStringLiteral(" (%1)").arg(context->baseUrl().fileName());
    }
    parts << self;
    return parts.join(QStringLiteral(" > "));
}

// What one look at the window found.
struct Reading {
    // Controls of the tree, shown, without a name.
    QStringList nameless;
    // Every control the tree offers.
    QSet<QObject*> controls;
};

void read(QAccessibleInterface* node, Reading& reading, int depth = 0) {
    // A tree deeper than this loops.
    if (depth > 200) {
        reading.nameless
            << QStringLiteral("the tree is deeper than 200 below %1").arg(pathOf(node->object()));
        return;
    }
    for (int i = 0; i < node->childCount(); ++i) {
        QAccessibleInterface* child = node->child(i);
        if (child == nullptr || child->object() == nullptr || child->state().invisible) {
            continue;
        }
        if (interactive(child->role())) {
            reading.controls.insert(child->object());
            // The toolkit clears the name of a password field (read as "password edit"); its
            // caption stands before it.
            const bool password = child->role() == QAccessible::EditableText && child->state().passwordEdit;
            if (!password && child->text(QAccessible::Name).trimmed().isEmpty()) {
                reading.nameless << roleName(child->role()) + QLatin1Char(' ') + pathOf(child->object());
            }
        }
        read(child, reading, depth + 1);
    }
}

// Shown, enabled items that Tab reaches but the tree does not offer as a control.
void unoffered(QQuickItem* item, const QSet<QObject*>& controls, QStringList& found) {
    if (!item->isVisible() || !item->isEnabled()) {
        return;
    }
    if (item->activeFocusOnTab() && !controls.contains(item)) {
        found << QStringLiteral("reached by Tab, no control: ") + pathOf(item);
    }
    for (QQuickItem* child : item->childItems()) {
        unoffered(child, controls, found);
    }
}

} // namespace

// Dialogs that show only what a question puts in them: opened bare they are blank, so they are
// read when their controls open them.
bool askedOnly(const QObject* popup) {
    const QString type = typeOf(popup);
    return type == QLatin1String("AccountConfirmDialog") || type == QLatin1String("AccountEditDialog");
}

class TestWindowA11y : public QObject {
    Q_OBJECT

    // What the looks of one row found, each line under the state it was found in.
    QStringList faults;
    QSet<QString> reported;

    // Reads the window as it is now.
    void look(DemoClient& c, const QString& state) {
        // Lists and texts that arrive a moment later, and popups that make their content on opening.
        QTest::qWait(60);
        // What a screen reader's arrival does: every control made so far takes its role. The
        // platform here has no reader, so controls made later wait for the next look, and none is
        // named after its text by the toolkit: each name must be given.
        QAccessible::setActive(true);
        QAccessibleInterface* window = QAccessible::queryAccessibleInterface(c.window());
        QVERIFY(window != nullptr);
        Reading reading;
        read(window, reading);
        QVERIFY2(!reading.controls.isEmpty(),
                 qPrintable(state + QStringLiteral(": the tree offers no control")));
        QStringList found = reading.nameless;
        unoffered(c.window()->contentItem(), reading.controls, found);
        found.removeDuplicates();
        for (const QString& line : std::as_const(found)) {
            // Once per row: a page stays under the popups opened over it.
            if (!reported.contains(line)) {
                reported.insert(line);
                faults << state + QStringLiteral(": ") + line;
            }
        }
    }

    // The window as it is, then with each popup under it not yet seen open in turn.
    void lookWithPopups(DemoClient& c, const QString& state, QList<QPointer<QObject>>& seen) {
        look(c, state);
        QList<QPointer<QObject>> popups;
        collectPopups(c.window()->contentItem(), popups);
        for (const QPointer<QObject>& popup : std::as_const(popups)) {
            if (popup.isNull() || seen.contains(popup) || askedOnly(popup)) {
                continue;
            }
            seen << popup;
            QMetaObject::invokeMethod(popup, "open");
            QTRY_VERIFY_WITH_TIMEOUT(popup.isNull() || popup->property("opened").toBool(), kWait);
            if (!popup.isNull()) {
                look(c, state + QLatin1Char('/') +
                            (popup->objectName().isEmpty() ? typeOf(popup) : popup->objectName()));
                QMetaObject::invokeMethod(popup, "close");
                QTRY_VERIFY_WITH_TIMEOUT(popup.isNull() || !popup->property("visible").toBool(), kWait);
            }
        }
    }

    // Opens what `opener` opens as a user does, reads the window, and closes the popups it opened;
    // they count as seen.
    void lookThrough(DemoClient& c, const QString& state, const QString& opener,
                     QList<QPointer<QObject>>& seen) {
        if (!c.shown(opener)) {
            return;
        }
        const auto opened = [&c] {
            QList<QPointer<QObject>> popups, open;
            collectPopups(c.window()->contentItem(), popups);
            for (const QPointer<QObject>& popup : std::as_const(popups)) {
                if (!popup.isNull() && popup->property("opened").toBool()) {
                    open << popup;
                }
            }
            return open;
        };
        QVERIFY(c.press(opener));
        QTRY_VERIFY_WITH_TIMEOUT(!opened().isEmpty(), kWait);
        look(c, state + QLatin1Char('/') + opener);
        for (const QPointer<QObject>& popup : opened()) {
            seen << popup;
            QMetaObject::invokeMethod(popup, "close");
        }
        QTRY_VERIFY_WITH_TIMEOUT(opened().isEmpty(), kWait);
    }

    QObject* shell(DemoClient& c) { return c.app->context().root().property("shell").value<QObject*>(); }

    // Signed in as `email`, on the main shell.
    static void signedIn(DemoClient& c, const QString& email) {
        QVERIFY(c.startSignedIn(email));
        QTRY_COMPARE_WITH_TIMEOUT(c.page(), kShell, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(c.shown(QStringLiteral("homeRing")), kWait);
    }

    // Opens a page the shell pushes, by the view's request.
    static void pushed(DemoClient& c, const char* request, const QString& page) {
        QVERIFY(QMetaObject::invokeMethod(c.shown(kShell), request));
        QTRY_COMPARE_WITH_TIMEOUT(c.page(), page, kWait);
    }

    void visit(DemoClient& c, const QString& screen, const QString& email) {
        QList<QPointer<QObject>> seen;
        if (screen == QLatin1String("onboarding")) {
            QVERIFY(c.start());
            QTRY_COMPARE_WITH_TIMEOUT(c.page(), QStringLiteral("onboardingPage"), kWait);
            lookWithPopups(c, screen, seen);
        } else if (screen == QLatin1String("signIn")) {
            QVERIFY(c.start());
            QTRY_COMPARE_WITH_TIMEOUT(c.page(), QStringLiteral("onboardingPage"), kWait);
            QVERIFY(c.press(QStringLiteral("onboardingHaveAccount")));
            QTRY_COMPARE_WITH_TIMEOUT(c.page(), QStringLiteral("authPage"), kWait);
            for (int tab = 0; tab < 4; ++tab) {
                QVERIFY(c.press(QStringLiteral("authTab%1").arg(tab)));
                lookWithPopups(c, QStringLiteral("signIn tab %1").arg(tab), seen);
            }
            // The e-mail tab's code form.
            QTRY_VERIFY_WITH_TIMEOUT(c.shown(QStringLiteral("authEmailCodeLink")), kWait);
            QVERIFY(c.press(QStringLiteral("authEmailCodeLink")));
            QTRY_VERIFY_WITH_TIMEOUT(c.shown(QStringLiteral("authCodeEmail")), kWait);
            lookWithPopups(c, QStringLiteral("signIn code form"), seen);
        } else if (screen == QLatin1String("activation")) {
            // A new account waits for its confirmation in the bot.
            QVERIFY(c.start());
            QTRY_COMPARE_WITH_TIMEOUT(c.page(), QStringLiteral("onboardingPage"), kWait);
            QVERIFY(c.press(QStringLiteral("onboardingStart")));
            QTRY_VERIFY_WITH_TIMEOUT(c.shown(QStringLiteral("authName")), kWait);
            QVERIFY(c.type(QStringLiteral("authName"), QStringLiteral("Ann")));
            QVERIFY(c.type(QStringLiteral("authRegEmail"), QStringLiteral("ann.new@mirvalo.test")));
            QVERIFY(c.type(QStringLiteral("authRegPassword"), QStringLiteral("ann-pass-2024")));
            QVERIFY(c.press(QStringLiteral("authRegister")));
            QTRY_VERIFY_WITH_TIMEOUT(c.shown(QStringLiteral("activationCheck")), kWait);
            lookWithPopups(c, screen, seen);
        } else if (screen == QLatin1String("update")) {
            // A newer release: the banner; one this version cannot go without: the window's dialog.
            for (const DemoReleases::Mode mode :
                 {DemoReleases::Mode::optional, DemoReleases::Mode::mandatory}) {
                DemoClient one;
                one.lang = c.lang;
                one.world.service.releases.setMode(mode);
                signedIn(one, email);
                const bool mandatory = mode == DemoReleases::Mode::mandatory;
                if (mandatory) {
                    QTRY_VERIFY_WITH_TIMEOUT(
                        [&one] {
                            const auto* dialog =
                                one.window()->findChild<QObject*>(QStringLiteral("mandatoryUpdateDialog"));
                            return dialog != nullptr && dialog->property("opened").toBool();
                        }(),
                        kWait);
                } else {
                    QTRY_VERIFY_WITH_TIMEOUT(one.shown(QStringLiteral("updateBanner")), kWait);
                }
                lookWithPopups(
                    one, screen + (mandatory ? QStringLiteral(" mandatory") : QStringLiteral(" banner")),
                    seen);
            }
        } else if (screen == QLatin1String("emailRequired")) {
            QVERIFY(c.startSignedIn(QStringLiteral("tg@mirvalo.test")));
            QTRY_COMPARE_WITH_TIMEOUT(c.page(), QStringLiteral("emailRequiredPage"), kWait);
            lookWithPopups(c, screen, seen);
        } else if (screen == QLatin1String("routing")) {
            signedIn(c, email);
            pushed(c, "routingRequested", QStringLiteral("routingPage"));
            for (const char* tab : {"tabApps", "tabServices", "tabSites"}) {
                QVERIFY(c.press(QString::fromLatin1(tab)));
                lookWithPopups(c, screen + QLatin1Char(' ') + QLatin1String(tab), seen);
            }
        } else if (screen == QLatin1String("parental")) {
            signedIn(c, email);
            pushed(c, "parentalRequested", QStringLiteral("parentalPage"));
            QTRY_VERIFY_WITH_TIMEOUT(c.shown(QStringLiteral("parentalDevice0")), kWait);
            lookWithPopups(c, screen, seen);
            QVERIFY(c.press(QStringLiteral("parentalDevice0")));
            QTRY_COMPARE_WITH_TIMEOUT(c.page(), QStringLiteral("parentalEditPage"), kWait);
            lookWithPopups(c, QStringLiteral("parental editor"), seen);
        } else if (screen == QLatin1String("support")) {
            signedIn(c, email);
            pushed(c, "supportRequested", QStringLiteral("supportPage"));
            lookWithPopups(c, screen, seen);
        } else if (screen == QLatin1String("legal")) {
            signedIn(c, email);
            for (int doc = 0; doc < 3; ++doc) {
                QVERIFY(QMetaObject::invokeMethod(c.shown(kShell), "legalRequested", Q_ARG(int, doc)));
                QTRY_COMPARE_WITH_TIMEOUT(c.page(), QStringLiteral("legalPage"), kWait);
                lookWithPopups(c, QStringLiteral("legal %1").arg(doc), seen);
                QVERIFY(QMetaObject::invokeMethod(c.window(), "back"));
                QTRY_COMPARE_WITH_TIMEOUT(c.page(), kShell, kWait);
            }
        } else if (screen == QLatin1String("windowDialogs")) {
            signedIn(c, email);
            // The window's own questions, made as when they are first wanted.
            for (const char* dialog : {"closeAsk", "autostart"}) {
                QVariant made;
                QVERIFY(QMetaObject::invokeMethod(c.window(), "made", Q_RETURN_ARG(QVariant, made),
                                                  Q_ARG(QVariant, QString::fromLatin1(dialog))));
            }
            lookWithPopups(c, screen, seen);
        } else {
            // A tab of the shell, with the shell's own dialogs and sheet made as when first asked for.
            const QStringList tabs{QStringLiteral("home"), QStringLiteral("servers"),
                                   QStringLiteral("household"), QStringLiteral("account")};
            const int tab = int(tabs.indexOf(screen));
            QVERIFY2(tab >= 0, qPrintable(screen));
            signedIn(c, email);
            shell(c)->setProperty("tab", tab);
            QTRY_COMPARE(shell(c)->property("tab").toInt(), tab);
            if (screen == QLatin1String("household")) {
                QTRY_VERIFY_WITH_TIMEOUT(c.deviceCount() > 0, kWait);
            }
            if (screen == QLatin1String("home")) {
                for (const char* dialog : {"evict", "tgLink", "locked", "plan"}) {
                    QVariant made;
                    QVERIFY(QMetaObject::invokeMethod(c.shown(kShell), "made", Q_RETURN_ARG(QVariant, made),
                                                      Q_ARG(QVariant, QString::fromLatin1(dialog))));
                }
            }
            if (screen == QLatin1String("account")) {
                QTRY_VERIFY_WITH_TIMEOUT(c.shown(QStringLiteral("acctProfileCard")), kWait);
                // The questions, as their controls ask them.
                QStringList openers{QStringLiteral("acctProfile_name"), QStringLiteral("acctLogoutOthers"),
                                    QStringLiteral("acctRefApply"), QStringLiteral("acctTelegramUnlink")};
                // Signing out under parental control asks for the parent's PIN.
                if (email.startsWith(QLatin1String("child@"))) {
                    openers << QStringLiteral("accountLogout");
                }
                for (const QString& opener : std::as_const(openers)) {
                    lookThrough(c, screen, opener, seen);
                }
            }
            lookWithPopups(c, screen, seen);
        }
    }

private Q_SLOTS:
    void initTestCase() {
        // The release feed compares with this version.
        QGuiApplication::setApplicationVersion(QStringLiteral(MIRVALO_VERSION));
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        registerMirvaloFonts();
        QGuiApplication::setFont(mUiFont(14));
    }

    void everyControlHasAName_data() {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("lang");
        const QString demo = QStringLiteral("demo@mirvalo.test");
        const QList<QPair<QString, QString>> screens{
            {QStringLiteral("onboarding"), {}},
            {QStringLiteral("signIn"), {}},
            {QStringLiteral("emailRequired"), {}},
            {QStringLiteral("activation"), {}},
            {QStringLiteral("update"), demo},
            {QStringLiteral("home"), demo},
            {QStringLiteral("home"), QStringLiteral("trial2@mirvalo.test")},
            {QStringLiteral("servers"), demo},
            {QStringLiteral("household"), demo},
            {QStringLiteral("account"), demo},
            {QStringLiteral("account"), QStringLiteral("expired@mirvalo.test")},
            {QStringLiteral("account"), QStringLiteral("member@mirvalo.test")},
            {QStringLiteral("account"), QStringLiteral("new@mirvalo.test")},
            {QStringLiteral("account"), QStringLiteral("child@mirvalo.test")},
            {QStringLiteral("account"), QStringLiteral("unlimited@mirvalo.test")},
            {QStringLiteral("routing"), demo},
            {QStringLiteral("parental"), demo},
            {QStringLiteral("support"), demo},
            {QStringLiteral("legal"), demo},
            {QStringLiteral("windowDialogs"), demo},
        };
        for (const auto& [screen, email] : screens) {
            for (const char* lang : {"ru", "en"}) {
                const QString who =
                    email.isEmpty() ? QString() : QLatin1Char(' ') + email.section(QLatin1Char('@'), 0, 0);
                QTest::addRow("%s%s %s", qPrintable(screen), qPrintable(who), lang)
                    << screen << email << QString::fromLatin1(lang);
            }
        }
    }
    void everyControlHasAName() {
        QFETCH(QString, screen);
        QFETCH(QString, email);
        QFETCH(QString, lang);
        faults.clear();
        reported.clear();
        DemoClient c;
        c.lang = lang;
        visit(c, screen, email);
        if (QTest::currentTestFailed()) {
            return;
        }
        for (const QString& fault : std::as_const(faults)) {
            qWarning().noquote() << fault;
        }
        QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("%1 faults, listed above").arg(faults.size())));
    }

    // A screen reader's toggle on a switch changes what the switch stands for, and toggles it back;
    // its press on a choice chooses it.
    void aReaderActsOnAControl_data() {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("action");
        // The item whose property holds the value the control shows, and that property.
        QTest::addColumn<QString>("holder");
        QTest::addColumn<QString>("property");
        const QString toggle = QAccessibleActionInterface::toggleAction();
        QTest::newRow("account switch")
            << QStringLiteral("account") << QStringLiteral("acctCloseToTray") << toggle
            << QStringLiteral("acctSwitchesCard") << QStringLiteral("extras.closeToTray");
        QTest::newRow("routing service row") << QStringLiteral("routing") << QStringLiteral("service_banks")
                                             << toggle << QString() << QString();
        QTest::newRow("parental switch")
            << QStringLiteral("parental") << QStringLiteral("pcEnabled") << toggle
            << QStringLiteral("parentalEditPage") << QStringLiteral("model.enabled");
        QTest::newRow("servers segment")
            << QStringLiteral("servers") << QStringLiteral("segAbroad")
            << QAccessibleActionInterface::pressAction() << QString() << QString();
    }
    void aReaderActsOnAControl() {
        QFETCH(QString, screen);
        QFETCH(QString, control);
        QFETCH(QString, action);
        QFETCH(QString, holder);
        QFETCH(QString, property);
        DemoClient c;
        signedIn(c, DemoService::kEmail);
        if (screen == QLatin1String("account") || screen == QLatin1String("servers")) {
            shell(c)->setProperty("tab", screen == QLatin1String("account") ? 3 : 1);
        } else if (screen == QLatin1String("routing")) {
            pushed(c, "routingRequested", QStringLiteral("routingPage"));
            QVERIFY(c.press(QStringLiteral("tabServices")));
        } else {
            pushed(c, "parentalRequested", QStringLiteral("parentalPage"));
            QTRY_VERIFY_WITH_TIMEOUT(c.shown(QStringLiteral("parentalDevice0")), kWait);
            QVERIFY(c.press(QStringLiteral("parentalDevice0")));
            QTRY_COMPARE_WITH_TIMEOUT(c.page(), QStringLiteral("parentalEditPage"), kWait);
        }
        QTRY_VERIFY_WITH_TIMEOUT(c.shown(control), kWait);
        QAccessible::setActive(true);
        QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(c.shown(control));
        QVERIFY(reader != nullptr && reader->actionInterface() != nullptr);
        QVERIFY2(reader->actionInterface()->actionNames().contains(action),
                 qPrintable(reader->actionInterface()->actionNames().join(QLatin1Char(','))));
        // What the control shows, and what it stands for (the model behind it, where it has one).
        const auto value = [&] {
            if (holder.isEmpty()) {
                return QVariant(reader->state().checked);
            }
            QVariant at = QVariant::fromValue(static_cast<QObject*>(c.shown(holder)));
            for (const QString& name : property.split(QLatin1Char('.'))) {
                QObject* object = at.value<QObject*>();
                at = object != nullptr ? object->property(qPrintable(name)) : QVariant();
            }
            return at;
        };
        const bool before = reader->state().checked;
        const QVariant held = value();
        QVERIFY(held.isValid());
        reader->actionInterface()->doAction(action);
        QTRY_COMPARE_WITH_TIMEOUT(bool(reader->state().checked), !before, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(value().toBool(), !held.toBool(), kWait);
        if (action == QAccessibleActionInterface::toggleAction()) {
            reader->actionInterface()->doAction(action);
            QTRY_COMPARE_WITH_TIMEOUT(bool(reader->state().checked), before, kWait);
            QTRY_COMPARE_WITH_TIMEOUT(value().toBool(), held.toBool(), kWait);
        }
    }
};

MIRVALO_TEST_MAIN(TestWindowA11y)
#include "test_window_a11y.moc"
