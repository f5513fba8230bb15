// mt, mCountry, the plural helpers, the language controller and the QML text object.
#include "i18n/lang_controller.h"
#include "i18n/mstrings.h"
#include "i18n/mtexts.h"
#include "support/test_main.h"
#include "support/test_platform.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTest>
#include <memory>

using namespace mirvalo;
using mirvalo::test::TestPlatform;

// The active language is one setting for the whole process: setActiveLanguageCode() and
// LangController write it, while mt(), mCountry() and the plural helpers read it. Tests therefore
// set it before they compare, and each controller works on its own TestPlatform with separate
// settings and system languages.
class TestLang : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before each data row too, so a row that switched to English cannot affect the next one.
    void init() { setActiveLanguageCode(QStringLiteral("ru")); }

    void lookup_data() {
        // The text columns are QString although the rows stream plain literals; Qt Test converts
        // those from UTF-8, which the Russian texts depend on.
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("key");
        QTest::addColumn<MtParams>("params");
        QTest::addColumn<QString>("expected");
        const MtParams none;
        const MtParams both{{QStringLiteral("n"), QStringLiteral("2")},
                            {QStringLiteral("slots"), QStringLiteral("5")}};
        const MtParams onlyN{{QStringLiteral("n"), QStringLiteral("2")}};
        QTest::newRow("en home") << "en"
                                 << "nav.home" << none << "Home";
        QTest::newRow("ru home") << "ru"
                                 << "nav.home" << none << "Главная";
        // An unknown key comes back as it is, in both languages, so a missing text shows up on
        // screen as its key instead of as a blank.
        QTest::newRow("en unknown key") << "en"
                                        << "no.such.key" << none << "no.such.key";
        QTest::newRow("ru unknown key") << "ru"
                                        << "no.such.key" << none << "no.such.key";
        QTest::newRow("en two placeholders") << "en"
                                             << "acct.devUsed" << both << "2 of 5 used on your plan";
        QTest::newRow("ru two placeholders") << "ru"
                                             << "acct.devUsed" << both << "Занято 2 из 5 по тарифу";
        // A placeholder without a value stays in the text, braces included, while the others are
        // still filled in.
        QTest::newRow("missing parameter keeps braces")
            << "en"
            << "acct.devUsed" << onlyN << "2 of {slots} used on your plan";
        QTest::newRow("unused parameter") << "en"
                                          << "nav.home" << onlyN << "Home";
        // Each replacement works on the result of the previous one.
        QTest::newRow("value naming a later placeholder")
            << "en"
            << "acct.devUsed"
            << MtParams{{QStringLiteral("n"), QStringLiteral("{slots}")},
                        {QStringLiteral("slots"), QStringLiteral("5")}}
            << "5 of 5 used on your plan";
        // The lookup must not trim, since the blank at the end belongs to the text.
        QTest::newRow("trailing blank kept") << "en"
                                             << "auth.noAccount" << none << "No account yet? ";
        QTest::newRow("line break") << "ru"
                                    << "onb.title" << none << "Блокировки\nне мешают";
    }
    void lookup() {
        QFETCH(QString, code);
        QFETCH(QString, key);
        QFETCH(MtParams, params);
        QFETCH(QString, expected);
        // The language is set after the fetches and right before the lookup, replacing the Russian
        // from init().
        setActiveLanguageCode(code);
        QCOMPARE(mt(key, params), expected);
    }

    void country_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("expected");
        QTest::newRow("en upper case code") << "en"
                                            << "DE"
                                            << "Germany";
        QTest::newRow("ru upper case code") << "ru"
                                            << "DE"
                                            << "Германия";
        // A code without a translation gives the fallback name passed by the caller, which
        // country() fixes as "Frankfurt".
        QTest::newRow("unknown code") << "en"
                                      << "xx"
                                      << "Frankfurt";
        // "auto" is not a country, yet it has a text of its own and does not use the fallback.
        QTest::newRow("auto") << "ru"
                              << "auto"
                              << "Авто";
        // An empty code is treated like an unknown one and gives the fallback.
        QTest::newRow("placeholders untouched") << "en"
                                                << ""
                                                << "Frankfurt";
    }
    void country() {
        QFETCH(QString, code);
        QFETCH(QString, server);
        QFETCH(QString, expected);
        setActiveLanguageCode(code);
        QCOMPARE(mCountry(server, QStringLiteral("Frankfurt")), expected);
    }

    void days_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<qint64>("n");
        QTest::addColumn<QString>("expected");
        // Russian picks the form by the last digit, unless the last two are 11 to 14: 21 goes with
        // 1, and 22 and 104 with 2 to 4, but 112 ends in 12 and takes the form of 5. Negative
        // numbers keep their sign and follow their absolute value, which matters because -1 % 10
        // is -1 in C++.
        for (const auto& [n, text] :
             std::initializer_list<std::pair<qint64, const char*>>{{1, "1 день"},
                                                                   {2, "2 дня"},
                                                                   {5, "5 дней"},
                                                                   {11, "11 дней"},
                                                                   {21, "21 день"},
                                                                   {22, "22 дня"},
                                                                   {112, "112 дней"},
                                                                   {0, "0 дней"},
                                                                   {-1, "-1 день"},
                                                                   {-14, "-14 дней"},
                                                                   {104, "104 дня"}}) {
            // The number goes into the row name so that each row can be told apart in the output.
            // The expected text is converted explicitly because it comes from a const char* in the
            // list.
            QTest::addRow("ru %lld", n) << "ru" << n << QString::fromUtf8(text);
        }
        QTest::newRow("en 1") << "en" << qint64(1) << "1 day";
        // English has two forms, and only 1 and -1 take the singular. Zero is plural, and so is
        // 21, unlike in Russian.
        QTest::newRow("en -1") << "en" << qint64(-1) << "-1 day";
        QTest::newRow("en 0") << "en" << qint64(0) << "0 days";
        QTest::newRow("en 21") << "en" << qint64(21) << "21 days";
    }
    void days() {
        QFETCH(QString, code);
        QFETCH(qint64, n);
        QFETCH(QString, expected);
        setActiveLanguageCode(code);
        QCOMPARE(mDays(n), expected);
    }

    void otherSignIns_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<qint64>("n");
        QTest::addColumn<QString>("expected");
        // After this preposition Russian needs just two forms: 1 and 21 take the singular, while 3
        // and 11 share the plural. The three forms used for days would not fit here.
        QTest::newRow("ru 1") << "ru" << qint64(1) << "Вход выполнен ещё на 1 устройстве";
        QTest::newRow("ru 11") << "ru" << qint64(11) << "Вход выполнен ещё на 11 устройствах";
        QTest::newRow("ru 21") << "ru" << qint64(21) << "Вход выполнен ещё на 21 устройстве";
        QTest::newRow("ru 3") << "ru" << qint64(3) << "Вход выполнен ещё на 3 устройствах";
        QTest::newRow("en 1") << "en" << qint64(1) << "Also signed in on 1 other device";
        QTest::newRow("en 21") << "en" << qint64(21) << "Also signed in on 21 other devices";
    }
    void otherSignIns() {
        QFETCH(QString, code);
        QFETCH(qint64, n);
        QFETCH(QString, expected);
        setActiveLanguageCode(code);
        QCOMPARE(mOtherSignIns(n), expected);
    }

    void loadResolves_data() {
        // An invalid QVariant stands for nothing stored. `lang` is the choice the controller
        // reports and `code` the language that results from it, so "system" can go with either
        // code.
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QStringList>("system");
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("code");
        const QStringList ru{QStringLiteral("ru-RU"), QStringLiteral("en-US")};
        QTest::newRow("system on Russian") << QVariant(QStringLiteral("system")) << ru << "system"
                                           << "ru";
        // Only the first system language counts: Russian in second place does not help, and the
        // result is English.
        QTest::newRow("system on Ukrainian")
            << QVariant(QStringLiteral("system")) << QStringList{"uk-UA", "ru-RU"} << "system"
            << "en";
        QTest::newRow("system on German")
            << QVariant(QStringLiteral("system")) << QStringList{"de-DE"} << "system"
            << "en";
        // The region is optional: "ru" works like "ru-RU".
        QTest::newRow("bare ru subtag") << QVariant() << QStringList{"ru"} << "system"
                                        << "ru";
        QTest::newRow("nothing stored") << QVariant() << ru << "system"
                                        << "ru";
        QTest::newRow("explicit en on Russian") << QVariant(QStringLiteral("en")) << ru << "en"
                                                << "en";
        QTest::newRow("explicit ru on German") << QVariant(QStringLiteral("ru")) << QStringList{"de"} << "ru"
                                               << "ru";
        // Stored values are case sensitive. The code would be English either way on a German
        // system, so it is `lang` being "system" that shows "EN" was not accepted.
        QTest::newRow("unrecognised value") << QVariant(QStringLiteral("EN")) << QStringList{"de"} << "system"
                                            << "en";
        // A value of the wrong type is treated as if nothing were stored, rather than as an error.
        QTest::newRow("stored as an integer") << QVariant(7) << QStringList{"de"} << "system"
                                              << "en";
    }
    void loadResolves() {
        QFETCH(QVariant, stored);
        QFETCH(QStringList, system);
        QFETCH(QString, lang);
        QFETCH(QString, code);
        TestPlatform tp;
        tp.system.languages = system;
        // The value is written with the type the row gives it, and an invalid one is not written
        // at all, so the key stays absent.
        if (stored.typeId() == QMetaType::QString) {
            tp.settings.setString(QStringLiteral("mirvalo_lang"), stored.toString());
        } else if (stored.isValid()) {
            tp.settings.setInteger(QStringLiteral("mirvalo_lang"), stored.toInt());
        }
        LangController controller(tp.platform());
        // Before load() the controller reports Russian, whatever is stored and whatever the system
        // prefers.
        QCOMPARE(controller.code(), QStringLiteral("ru"));
        QSignalSpy changed(&controller, &LangController::changed);
        controller.load();
        // The spy is attached after construction, so it counts only what load() emits: exactly one
        // signal, even in the rows where the code was Russian before and remains so.
        QCOMPARE(changed.size(), 1);
        QCOMPARE(controller.langName(), lang);
        QCOMPARE(controller.code(), code);
        // The controller and the process-wide setting must agree, since mt() reads the latter.
        QCOMPARE(activeLanguageCode(), code);
    }

    void russianUntilLoaded() {
        TestPlatform tp;
        tp.system.languages = {QStringLiteral("en-US")};
        // English is made active first, so the Russian text below proves that the constructor
        // itself sets the language and does not merely inherit it from init().
        setActiveLanguageCode(QStringLiteral("en"));
        LangController controller(tp.platform());
        QCOMPARE(mt(QStringLiteral("nav.home")), QStringLiteral("Главная"));
        controller.load();
        QCOMPARE(mt(QStringLiteral("nav.home")), QStringLiteral("Home"));
    }

    // Listeners see the new language before the store is written; a failed write keeps the choice.
    void setNotifiesBeforeStoring() {
        TestPlatform tp;
        tp.system.languages = {QStringLiteral("ru-RU")};
        LangController controller(tp.platform());
        controller.load();
        // Starts empty and is expected to stay empty, so it cannot show by itself that the handler
        // ran; `textWhenNotified` does that.
        std::optional<QString> storedWhenNotified;
        QString textWhenNotified;
        // The connection is direct, within one thread, so the handler has finished by the time
        // set() returns and may capture the locals by reference.
        connect(&controller, &LangController::changed, this, [&] {
            storedWhenNotified = tp.settings.string(QStringLiteral("mirvalo_lang"));
            textWhenNotified = mt(QStringLiteral("nav.home"));
        });
        controller.set(MLang::en);
        QCOMPARE(storedWhenNotified, std::nullopt);
        QCOMPARE(textWhenNotified, QStringLiteral("Home"));
        QCOMPARE(tp.settings.string(QStringLiteral("mirvalo_lang")), QStringLiteral("en"));

        // With writes failing, the switch to Russian still takes effect for this session, but the
        // store keeps "en", which is what a later load() would find.
        tp.settings.failWrites = true;
        controller.setLangName(QStringLiteral("ru"));
        QCOMPARE(controller.code(), QStringLiteral("ru"));
        QCOMPARE(tp.settings.string(QStringLiteral("mirvalo_lang")), QStringLiteral("en"));
    }

    void choiceSurvivesRestart() {
        TestPlatform tp;
        tp.system.languages = {QStringLiteral("ru-RU")};
        {
            LangController first(tp.platform());
            first.load();
            first.set(MLang::en);
        }
        LangController second(tp.platform());
        second.load();
        QCOMPARE(second.lang(), MLang::en);
        QCOMPARE(second.code(), QStringLiteral("en"));
        second.set(MLang::system);
        QCOMPARE(second.code(), QStringLiteral("ru"));
        // The word "system" is stored, not the "ru" it resolved to, so a later start follows the
        // system language of that time.
        QCOMPARE(tp.settings.string(QStringLiteral("mirvalo_lang")), QStringLiteral("system"));
    }

    // A QML binding that reads a text re-evaluates as soon as the language changes.
    void qmlBindingsFollowTheLanguage() {
        TestPlatform tp;
        tp.system.languages = {QStringLiteral("ru-RU")};
        LangController controller(tp.platform());
        controller.load();
        // `texts` holds on to the controller and the engine uses `texts`, so the order of these
        // declarations matters: the engine is destroyed first and the controller last.
        MTexts texts(controller);
        // The engine does not take ownership of the instance, which must live as long as the
        // engine does. Type registration is shared by the process, so the test uses a module name
        // of its own.
        qmlRegisterSingletonInstance("MirvaloTextsTest", 1, 0, "Texts", &texts);
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData(R"(
            import QtQml
            import MirvaloTextsTest
            QtObject {
                property string home: Texts.t("nav.home")
                property string used: Texts.t("acct.devUsed", {n: 2, slots: 5})
                property string country: Texts.country("DE", "Frankfurt")
                property string days: Texts.days(21)
                property string code: Texts.code
            }
        )",
                          QUrl());
        std::unique_ptr<QObject> object(component.create());
        // create() returns null when the QML does not compile, and the component then holds the
        // reason.
        QVERIFY2(object, qPrintable(component.errorString()));
        // Read once in Russian, so that the English values below can only come from bindings that
        // were evaluated again.
        QCOMPARE(object->property("home").toString(), QStringLiteral("Главная"));
        QCOMPARE(object->property("used").toString(), QStringLiteral("Занято 2 из 5 по тарифу"));
        QCOMPARE(object->property("days").toString(), QStringLiteral("21 день"));
        // No event loop runs between this call and the reads, so the bindings must update while
        // set() is still emitting its signal. For 21 days the plural form has to be chosen anew
        // too: "21 день" becomes "21 days".
        controller.set(MLang::en);
        QCOMPARE(object->property("home").toString(), QStringLiteral("Home"));
        QCOMPARE(object->property("used").toString(), QStringLiteral("2 of 5 used on your plan"));
        QCOMPARE(object->property("country").toString(), QStringLiteral("Germany"));
        QCOMPARE(object->property("days").toString(), QStringLiteral("21 days"));
        QCOMPARE(object->property("code").toString(), QStringLiteral("en"));
    }
};

MIRVALO_TEST_MAIN(TestLang)
#include "test_lang.moc"
