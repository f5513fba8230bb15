// The flag a server shows, from its title, short code and access-to-Russia flag.
#include "support/test_main.h"
#include "theme/flag_code.h"

#include <QtTest>

using namespace mirvalo;

// Checks `mFlagCode` as a table: each row of `flagCode_data` gives a title, a short code, the
// access flag and the expected result, and Qt Test runs `flagCode` once per row. The rows follow
// the order in which the inputs decide: the access flag, then a usable code, then words in the
// title, and `auto` when nothing matches. Rows that could match in two ways pin which rule wins,
// so they matter most when a rule is added or moved.
class TestFlagCode : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void flagCode_data() {
        // Names and types here must agree with the `QFETCH` lines of `flagCode`, and each row
        // fills the columns in this order. A plain literal put into a `QString` column is read as
        // UTF-8, which the Cyrillic titles need.
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("russiaAccess");
        QTest::addColumn<QString>("expected");

        // Access to Russia wins over everything.
        QTest::newRow("russia access") << "Germany"
                                       << "de" << true << "ru";
        // By code.
        QTest::newRow("two letters, any title") << "Нидерланды"
                                                << "DE" << false << "de";
        // `auto` is longer than two letters but still counts as a code, so it beats a title that
        // would give `de`.
        QTest::newRow("auto code") << "Germany"
                                   << "AUTO" << false << "auto";
        QTest::newRow("ru3") << "Anything"
                             << "ru3" << false << "ru";
        // The empty title leaves the code alone to decide, and the capitals show that its case
        // does not matter.
        QTest::newRow("ru4") << ""
                             << "RU4" << false << "ru";
        QTest::newRow("ru") << ""
                            << "ru" << false << "ru";
        // Three letters that are no special code are passed over, so the `de` here comes from the
        // title.
        QTest::newRow("long code falls to title") << "Germany"
                                                  << "deu" << false << "de";
        QTest::newRow("one letter falls to title") << "Финляндия"
                                                   << "f" << false << "fi";
        // English titles.
        QTest::newRow("auto title") << "Auto"
                                    << "" << false << "auto";
        // The match needs a part of the title, not the whole of it.
        QTest::newRow("russian auto") << "Авто (быстрый)"
                                      << "" << false << "auto";
        // The word is found although the title does not start with it.
        QTest::newRow("netherlands") << "The Netherlands"
                                     << "" << false << "nl";
        QTest::newRow("german") << "German server"
                                << "" << false << "de";
        QTest::newRow("austria") << "Austria"
                                 << "" << false << "at";
        QTest::newRow("switzerland") << "Switzerland"
                                     << "" << false << "ch";
        QTest::newRow("moscow") << "Moscow"
                                << "" << false << "ru";
        // The access flag is off in this row, so the wording of the title has to give `ru` by
        // itself.
        QTest::newRow("access to russia") << "Access to Russia"
                                          << "" << false << "ru";
        // Russian stems, in their order.
        QTest::newRow("нидерланды") << "Нидерланды"
                                    << "" << false << "nl";
        QTest::newRow("голландия") << "Голландия"
                                   << "" << false << "nl";
        QTest::newRow("германия") << "Германия"
                                  << "" << false << "de";
        QTest::newRow("финляндия") << "Финляндия"
                                   << "" << false << "fi";
        // Both country names begin with "шве", so a stem cut that short and tried for Sweden first
        // would give `se` here.
        QTest::newRow("швейцария before швеция") << "Швейцария"
                                                 << "" << false << "ch";
        QTest::newRow("швеция") << "Швеция"
                                << "" << false << "se";
        QTest::newRow("дания") << "Дания"
                               << "" << false << "dk";
        QTest::newRow("норвегия") << "Норвегия"
                                  << "" << false << "no";
        QTest::newRow("турция") << "Турция"
                                << "" << false << "tr";
        QTest::newRow("казахстан") << "Казахстан"
                                   << "" << false << "kz";
        // The same trap as with Switzerland: both names begin with "австр", and the wrong order
        // would give `at`.
        QTest::newRow("австралия before австрия") << "Австралия"
                                                  << "" << false << "au";
        QTest::newRow("австрия") << "Австрия"
                                 << "" << false << "at";
        QTest::newRow("франция") << "Франция"
                                 << "" << false << "fr";
        QTest::newRow("италия") << "Италия"
                                << "" << false << "it";
        QTest::newRow("испания") << "Испания"
                                 << "" << false << "es";
        QTest::newRow("польша") << "Польша"
                                << "" << false << "pl";
        QTest::newRow("чехия") << "Чехия"
                               << "" << false << "cz";
        QTest::newRow("литва") << "Литва"
                               << "" << false << "lt";
        QTest::newRow("латвия") << "Латвия"
                                << "" << false << "lv";
        QTest::newRow("эстония") << "Эстония"
                                 << "" << false << "ee";
        QTest::newRow("великобритания") << "Великобритания"
                                        << "" << false << "gb";
        // Two different titles share the flag `gb`, as the USA and America share `us` below.
        QTest::newRow("англия") << "Англия"
                                << "" << false << "gb";
        QTest::newRow("сша") << "США"
                             << "" << false << "us";
        QTest::newRow("америка") << "Америка"
                                 << "" << false << "us";
        QTest::newRow("россия") << "Россия"
                                << "" << false << "ru";
        QTest::newRow("рф") << "Доступ к РФ"
                            << "" << false << "ru";
        QTest::newRow("москва") << "Москва"
                                << "" << false << "ru";
        // Stem order decides between two matches: "дан" comes before "росс".
        QTest::newRow("first stem wins") << "Дания — Россия"
                                         << "" << false << "dk";
        // Nothing matches.
        QTest::newRow("unknown country") << "Japan"
                                         << "" << false << "auto";
        // With no input at all the result is still a code, never an empty string.
        QTest::newRow("empty") << ""
                               << "" << false << "auto";
    }
    // Runs afresh for each row; the row's name in the output tells which one failed.
    void flagCode() {
        QFETCH(QString, title);
        QFETCH(QString, code);
        QFETCH(bool, russiaAccess);
        QFETCH(QString, expected);
        QCOMPARE(mFlagCode(title, code, russiaAccess), expected);
    }
};

// No GUI application is made, since the test compares plain strings.
MIRVALO_TEST_GUILESS_MAIN(TestFlagCode)
#include "test_flag_code.moc"
