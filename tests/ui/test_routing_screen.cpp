// The routing screen and its application picker, through their view models without a window.
#include "i18n/mstrings.h"
#include "routing/routing_controller.h"
#include "routing/routing_services.h"
#include "support/test_main.h"
#include "support/test_platform.h"
#include "ui/screens/app_picker_model.h"
#include "ui/screens/chip_flow.h"
#include "ui/screens/routing_rules.h"
#include "ui/screens/routing_screen_model.h"

#include <QAbstractItemModelTester>
#include <QCoroTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

// The listing tests carry this type in a QTest data column, which needs it known to the meta-type
// system. The macro specialises a Qt template, so it has to stand outside every namespace and
// before the first use of the column.
Q_DECLARE_METATYPE(std::optional<mirvalo::CommandResult>)

using namespace mirvalo;

namespace {

// The rows in a short form: "kind" or "kind:key"; chip lines as "chips:<list>(n)".
QStringList shape(const QList<PageRow>& rows) {
    QStringList out;
    for (const PageRow& r : rows) {
        // Entries are counted, not spelled out: one line holding one VPN site reads
        // "chips:sitesVpn(1)".
        if (r.kind == QLatin1String("chips")) {
            out << QStringLiteral("chips:%1(%2)").arg(r.sub).arg(r.entries.size());
        } else if (r.kind == QLatin1String("head")) {
            out << QStringLiteral("head:%1").arg(r.size);
        } else {
            // Service and divider rows drop their key, so the expected lists do not depend on
            // service ids. Other rows keep a key they have, as in "add:vpn", and a row without one
            // is its bare kind, as in "pick".
            out << (r.key.isEmpty() || r.kind == QLatin1String("service") ||
                            r.kind == QLatin1String("divider")
                        ? r.kind
                        : r.kind + QLatin1Char(':') + r.key);
        }
    }
    return out;
}

// Cuts two rows off the front and one off the end. With 12 rows, mid(2, 9) keeps rows 2 to 10, so
// the expected lists start at "head" and finish at "end".
QStringList cardShape(const QList<PageRow>& rows) {
    QStringList out = shape(rows);
    // The mode card and the gaps around the exceptions card are the same on every tab.
    return out.mid(2, out.size() - 3);
}

// Builds the text a listing process would print: an array even for one application. The bare
// object that stands for a single application is written by hand in parseStartApps_data.
QString startApps(const QList<QPair<QString, QString>>& apps) {
    QJsonArray items;
    for (const auto& [name, id] : apps) {
        items.append(QJsonObject{{QStringLiteral("Name"), name}, {QStringLiteral("AppID"), id}});
    }
    return QString::fromUtf8(QJsonDocument(items).toJson(QJsonDocument::Compact));
}

// Joins name and id as "Edge=E", so one list comparison covers both fields and the order.
QStringList labels(const QList<InstalledApp>& apps) {
    QStringList out;
    for (const InstalledApp& app : apps) {
        out << app.label + QLatin1Char('=') + app.package;
    }
    return out;
}

// Answers a little later, as a real process does.
class LaterRunner final : public CommandRunner {
public:
    // Keeps a reference, so the wrapped runner must outlive this one.
    explicit LaterRunner(CommandRunner& inner)
        : _inner(inner) {}
    // The program and arguments are taken by value because the coroutine suspends before it uses
    // them; references to the caller's temporaries could be gone by then. The inner runner hears
    // of the call only after the pause.
    QCoro::Task<CommandResult> run(QString program, QStringList arguments, CommandOptions options) override {
        // The pause leaves a window in which a listing is under way, which opensOnce relies on. It
        // ends only while an event loop runs, as it does inside QSignalSpy::wait.
        co_await QCoro::sleepFor(std::chrono::milliseconds(30));
        co_return co_await _inner.run(std::move(program), std::move(arguments), options);
    }
    bool startDetached(const QString&, const QStringList&) override { return false; }

private:
    CommandRunner& _inner;
};

// The order of the members matters: the runner refers to tp.commands, the controller is built on
// tp.settings, and the spy watches the model. Destruction runs backwards, so the spy and the model
// go before the things they were given.
struct Picker {
    test::TestPlatform tp;
    LaterRunner runner{tp.commands};
    RoutingController routing{tp.settings};
    AppPickerModel model;
    QSignalSpy sheet{&model, &AppPickerModel::sheetRequested};

    explicit Picker(std::optional<CommandResult> answer) {
        if (answer) {
            // The rule ignores the call and gives the same answer each time, so a second opening
            // gets the same list. Without an answer no rule is added.
            tp.commands.addRule([answer](const test::RecordingCommandRunner::Call&) { return answer; });
        }
        model.attach(&routing, &runner, &tp.timing);
    }
    // Opens the picker and waits until it asks for its sheet.
    bool opened() {
        // QSignalSpy::wait counts signals that arrive after it starts, so one emitted inside
        // open() itself would be missed. The runner's pause puts the answer after that point. The
        // result is false if no sheet is asked for within five seconds.
        model.open();
        return sheet.wait(5000);
    }
};

} // namespace

class TestRoutingScreen : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs once before the other slots. Texts compared with mt() or with English literals depend
    // on it.
    void initTestCase() { setActiveLanguageCode(QStringLiteral("en")); }

    void tabs_data() {
        QTest::addColumn<int>("tab");
        QTest::addColumn<bool>("allVpn");
        QTest::addColumn<QStringList>("rows");
        const QStringList apps{"pick",      "info:windows", "sub:vpn",          "empty:appsVpn",
                               "gap:lists", "sub:direct",   "empty:appsDirect", "note:apps"};
        // tabs() adds example.com to the VPN list before it builds the model, hence one chip line
        // there and an "empty" row for the direct list.
        const QStringList sites{"sub:vpn",    "add:vpn",    "chips:sitesVpn(1)", "gap:lists",
                                "sub:direct", "add:direct", "empty:sitesDirect", "note:sites"};
        QStringList services;
        // A divider stands between services but not before the first: 11 services and 10 dividers
        // make 21 rows, and the note makes 22.
        for (int i = 0; i < 11; ++i) {
            services << (i > 0 ? QStringList{"divider", "service"} : QStringList{"service"});
        }
        services << "note:services";
        QTest::newRow("apps") << 0 << false << QStringList{"head:0"} + apps + QStringList{"end"};
        // With all traffic in the VPN, the apps and sites tabs gain one row, placed between the
        // heading and the lists. The rest of the card stays as it was.
        QTest::newRow("apps, all traffic")
            << 0 << true << QStringList{"head:0", "info:allVpn"} + apps + QStringList{"end"};
        QTest::newRow("services") << 1 << false << QStringList{"head:1"} + services + QStringList{"end"};
        // Service exceptions apply in both modes: no note there.
        QTest::newRow("services, all traffic")
            << 1 << true << QStringList{"head:1"} + services + QStringList{"end"};
        QTest::newRow("sites") << 2 << false << QStringList{"head:2"} + sites + QStringList{"end"};
        QTest::newRow("sites, all traffic")
            << 2 << true << QStringList{"head:2", "info:allVpn"} + sites + QStringList{"end"};
    }
    void tabs() {
        QFETCH(int, tab);
        QFETCH(bool, allVpn);
        QFETCH(QStringList, rows);
        test::TestPlatform tp;
        RoutingController routing(tp.settings);
        // Added before the model is attached, so the model has to read the lists the controller
        // already holds and not merely follow later changes.
        routing.addSite(QStringLiteral("example.com"), true);
        RoutingScreenModel model;
        QCOMPARE(model.tab(), 0);
        model.attach(&routing);
        model.setTab(tab);
        model.setAllVpn(allVpn);
        // The mode is stored in the controller: the model passes the switch on and does not keep
        // it to itself.
        QCOMPARE(routing.allVpn(), allVpn);
        QCOMPARE(cardShape(model.pageRows()), rows);
        const QList<PageRow>& all = model.pageRows();
        QCOMPARE(all.first().kind, QStringLiteral("mode"));
        QCOMPARE(all.first().on, allVpn);
        // Row 2 is the heading and the last but one is "end", the same two edges that cardShape
        // keeps. The rows outside them belong to no part of the exceptions card.
        QVERIFY(all[2].cardFirst && all[all.size() - 2].cardLast);
    }

    void serviceRows_data() {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("domains");
        QTest::newRow("three domains, no ellipsis") << "en"
                                                    << "max"
                                                    << "MAX messenger"
                                                    << "max.ru, oneme.ru";
        QTest::newRow("more than three") << "ru"
                                         << "mobile"
                                         << "МТС, Билайн, МегаФон, Т2"
                                         << "mts.ru, beeline.ru, megafon.ru …";
    }
    void serviceRows() {
        QFETCH(QString, lang);
        QFETCH(QString, id);
        QFETCH(QString, title);
        QFETCH(QString, domains);
        test::TestPlatform tp;
        RoutingController routing(tp.settings);
        RoutingScreenModel model;
        model.attach(&routing);
        // The title follows the language given to the model: the "ru" case expects Russian names
        // although initTestCase made English the active language.
        model.setLang(lang);
        model.setTab(RoutingScreenModel::Services);
        // Looks the row up afresh on each call and returns a copy, because a toggle may rebuild
        // the list. An id that is not there gives a default row, which fails the title comparison.
        const auto row = [&model, &id] {
            for (const PageRow& r : model.pageRows()) {
                if (r.kind == QLatin1String("service") && r.key == id) {
                    return r;
                }
            }
            return PageRow{};
        };
        QCOMPARE(row().text, title);
        QCOMPARE(row().sub, domains);
        QVERIFY(!row().on);
        // toggleService flips the current state while setService below sets a given one. Both are
        // checked on the row, and the toggle also in the controller's list.
        model.toggleService(id);
        QVERIFY(row().on);
        QCOMPARE(routing.servicesDirect(), QStringList{id});
        model.setService(id, false);
        QVERIFY(!row().on);
    }

    void domainsLine() {
        // The qualifier is needed: inside the class the plain name means this slot, which hides
        // the free function.
        QCOMPARE(mirvalo::domainsLine({"a.ru", "b.ru", "c.ru"}), QStringLiteral("a.ru, b.ru, c.ru"));
        // Three domains are the limit. A fourth is not shown but replaced by a space and an
        // ellipsis.
        QCOMPARE(mirvalo::domainsLine({"a.ru", "b.ru", "c.ru", "d.ru"}), QStringLiteral("a.ru, b.ru, c.ru …"));
    }

    // The field's text goes to the controller unchanged; the field is cleared either way.
    void addRowClearsItsField_data() {
        QTest::addColumn<bool>("vpn");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("vpnList");
        QTest::addColumn<QStringList>("directList");
        // The stored entry is trimmed and in lower case: "  Example.COM " becomes "example.com".
        QTest::newRow("direct, blanks and capitals")
            << false << QStringLiteral("  Example.COM ") << QStringList{} << QStringList{"example.com"};
        // One text can hold several entries. A line break and a comma with a blank both separate,
        // and the order of the text is kept.
        QTest::newRow("a paste") << true << QStringLiteral("a.ru\nb.ru, c.ru")
                                 << QStringList{"a.ru", "b.ru", "c.ru"} << QStringList{};
        QTest::newRow("empty") << true << QString() << QStringList{} << QStringList{};
        QTest::newRow("blanks only") << false << QStringLiteral("   ") << QStringList{} << QStringList{};
    }
    void addRowClearsItsField() {
        QFETCH(bool, vpn);
        QFETCH(QString, typed);
        QFETCH(QStringList, vpnList);
        QFETCH(QStringList, directList);
        test::TestPlatform tp;
        RoutingController routing(tp.settings);
        RoutingScreenModel model;
        model.attach(&routing);
        model.setTab(RoutingScreenModel::Sites);
        vpn ? model.setVpnInput(typed) : model.setDirectInput(typed);
        // When the VPN field is under test, the direct field gets a text of its own that must
        // survive the add. In the other case this line writes back what the field already holds
        // and changes nothing.
        model.setDirectInput(vpn ? QStringLiteral("kept.ru") : model.directInput());
        model.addSite(vpn);
        QCOMPARE(routing.sitesVpn(), vpnList);
        QCOMPARE(routing.sitesDirect(), directList);
        QCOMPARE(vpn ? model.vpnInput() : model.directInput(), QString());
        if (vpn) {
            QCOMPARE(model.directInput(), QStringLiteral("kept.ru"));
        }
    }

    // Adding and removing a site, and switching tabs, reach the view as row changes, never as a reset.
    void listsChangeByRows() {
        test::TestPlatform tp;
        RoutingController routing(tp.settings);
        QStringList sites;
        for (int i = 0; i < 2000; ++i) {
            sites << QStringLiteral("site%1.example.com").arg(i);
        }
        routing.addSites(sites, true);
        // mid() returns a copy, so the renaming leaves `sites` alone: "site5.example.com" becomes
        // "d5.example.com". The 300 direct entries therefore share none with the VPN list.
        routing.addSites(sites.mid(0, 300).replaceInStrings(QStringLiteral("site"), QStringLiteral("d")),
                         false);
        RoutingScreenModel model;
        model.attach(&routing);
        model.setChipAreaWidth(380);
        model.setTab(RoutingScreenModel::Sites);
        // Checks the model's signals and indexes against Qt's rules at every change and fails the
        // test on a breach. It and the spies are made after the tab is chosen, so the first
        // filling of the rows is not counted.
        QAbstractItemModelTester tester(model.rows(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy reset(model.rows(), &QAbstractItemModel::modelReset);
        QSignalSpy changed(model.rows(), &QAbstractItemModel::dataChanged);
        QSignalSpy inserted(model.rows(), &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(model.rows(), &QAbstractItemModel::rowsRemoved);

        model.setVpnInput(QStringLiteral("new-site.example.org"));
        model.addSite(true);
        // The new chip joins the last line of the VPN list, or starts a line of its own.
        QCOMPARE(changed.count() + inserted.count(), 1);
        if (!changed.isEmpty()) {
            // The two arguments are the first and last changed index. Equal ones mean that a
            // single row was redrawn.
            QCOMPARE(changed.first().at(0).value<QModelIndex>(), changed.first().at(1).value<QModelIndex>());
        }
        QCOMPARE(routing.sitesVpn().last(), QStringLiteral("new-site.example.org"));

        changed.clear();
        // A copy, so the search below and the row number it yields refer to the page before the
        // removal.
        const QList<PageRow> shownRows = model.pageRows();
        const auto firstDirect = std::find_if(shownRows.cbegin(), shownRows.cend(), [](const PageRow& r) {
            return r.sub == QLatin1String("sitesDirect");
        });
        const qsizetype directFrom = firstDirect - shownRows.cbegin();
        // An entry from the middle of the 300, so chips after it may have to move up to fill the
        // space.
        model.removeChip(QStringLiteral("sitesDirect"), QStringLiteral("d150.example.com"));
        QVERIFY(!routing.sitesDirect().contains(QStringLiteral("d150.example.com")));
        // Only rows of the direct list change.
        QCOMPARE(changed.count(), 1);
        // The signal gives the first changed row. Being at or below the first direct chip line, it
        // leaves the VPN list above untouched.
        QVERIFY(changed.first().at(0).value<QModelIndex>().row() >= directFrom);

        // Going to another tab and back replaces nearly the whole card, the largest change the
        // page makes, and it too has to arrive as removals and insertions.
        model.setTab(RoutingScreenModel::Services);
        QVERIFY(removed.count() > 0);
        model.setTab(RoutingScreenModel::Sites);
        QVERIFY(inserted.count() > 0);
        QCOMPARE(reset.count(), 0);

        // Every chip is on a line no wider than the card, each entry once, in list order.
        QStringList shown;
        for (const PageRow& r : model.pageRows()) {
            if (r.kind == QLatin1String("chips") && r.sub == QLatin1String("sitesVpn")) {
                qreal width = 0;
                for (const qreal w : r.widths) {
                    width += w;
                }
                // A line of n chips has n - 1 gaps: three chips take their three widths plus twice
                // the spacing.
                width += ChipFlow::kSpacing * qreal(r.widths.size() - 1);
                QVERIFY(width <= 380);
                shown += r.entries;
            }
        }
        QCOMPARE(shown, routing.sitesVpn());
    }

    // The site lists are laid out a slice a turn while another tab is open: what the sites tab
    // then shows is what laying them out at once gives, also when the lists changed half-way.
    void sitesLaidOutAhead() {
        test::TestPlatform tp;
        RoutingController routing(tp.settings);
        QStringList sites;
        for (int i = 0; i < 4500; ++i) {
            sites << QStringLiteral("https://shop%1.example-store.ru/a").arg(i);
        }
        routing.addSites(sites, true);
        // The direct list takes the first 2500 entries with "shop" turned into "d", so the two
        // lists hold different sites and both are long.
        routing.addSites(sites.mid(0, 2500).replaceInStrings(QStringLiteral("shop"), QStringLiteral("d")),
                         false);
        RoutingScreenModel ahead;
        // The width is set before attaching, since the line breaks depend on it. No tab is chosen,
        // so the first tab is open while the site lists are laid out.
        ahead.setChipAreaWidth(356);
        ahead.attach(&routing);
        // A turn or two: part of the lists is laid out, then they change under it.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        // One removal near the start and two additions, made while part of the layout exists.
        // Lines laid out from the old lists must not survive in the result.
        routing.removeSite(sites.at(10));
        routing.addSite(QStringLiteral("late.example.org"), true);
        routing.addSite(QStringLiteral("d20.example.com"), true);
        for (int i = 0; i < 50; ++i) {
            QCoreApplication::processEvents();
        }
        ahead.setTab(RoutingScreenModel::Sites);

        // The reference: attached and switched to the sites tab without a turn of the event loop
        // in between, so there was no chance to lay anything out beforehand.
        RoutingScreenModel atOnce;
        atOnce.setChipAreaWidth(356);
        atOnce.attach(&routing);
        atOnce.setTab(RoutingScreenModel::Sites);
        QCOMPARE(ahead.pageRows(), atOnce.pageRows());
        // Keeps the comparison from passing on two equally empty or very short pages.
        QVERIFY(ahead.pageRows().size() > 1000);
    }

    // A 100 kB entry, markup, a line break and direction marks show as one line of plain text
    // within the card.
    void chipLabels_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("label");
        QTest::newRow("markup") << QStringLiteral("<img src=x>") << QStringLiteral("<img src=x>");
        // Both the line feed and the Unicode line separator become a blank, so the chip stays one
        // line high.
        QTest::newRow("line breaks") << QStringLiteral("a\nb\u2028c") << QStringLiteral("a b c");
        QTest::newRow("direction mark kept as text")
            << QChar(0x202E) + QStringLiteral("example.com") << QChar(0x202E) + QStringLiteral("example.com");
        // The label keeps the first kLabelMax characters and adds an ellipsis, so it is one
        // character longer than that limit.
        QTest::newRow("100 kB") << QString(100'000, QLatin1Char('w'))
                                << QString(ChipFlow::kLabelMax, QLatin1Char('w')) + QChar(0x2026);
    }
    void chipLabels() {
        QFETCH(QString, entry);
        QFETCH(QString, label);
        QCOMPARE(ChipFlow::label(entry), label);
        test::TestPlatform tp;
        RoutingController routing(tp.settings);
        // addSites takes the string whole: the case with line breaks stays one entry, whereas the
        // pasted text in addRowClearsItsField is split.
        routing.addSites({entry}, false);
        RoutingScreenModel model;
        model.attach(&routing);
        model.setChipAreaWidth(300);
        model.setTab(RoutingScreenModel::Sites);
        for (const PageRow& r : model.pageRows()) {
            if (r.kind == QLatin1String("chips")) {
                // The row carries the full entry, trimmed and in lower case, not the shortened
                // label. For the long case that is all 100,000 characters, while the width is
                // still held to the card.
                QCOMPARE(r.entries, QStringList{entry.trimmed().toLower()});
                QVERIFY(r.widths.first() <= 300);
            }
        }
    }

    void parseStartApps_data() {
        QTest::addColumn<QString>("out");
        QTest::addColumn<QStringList>("apps");
        QTest::newRow("nothing") << QString() << QStringList{};
        QTest::newRow("blanks") << QStringLiteral(" \r\n") << QStringList{};
        // ConvertTo-Json writes a bare object when a single item is piped to it, so the parser has
        // to accept both forms.
        QTest::newRow("one application: an object")
            << QStringLiteral("{\"Name\":\"Telegram\",\"AppID\":\"Telegram.Desktop\"}")
            << QStringList{"Telegram=Telegram.Desktop"};
        // Nine entries give five. "Edge (old)" repeats the id "E", two names are empty or blank,
        // and "NoId" has no id. The leading byte order mark must not spoil the parsing.
        QTest::newRow("sorted ignoring case, first AppID wins, nameless skipped")
            << QString(QChar(0xFEFF)) + startApps({{"zoom", "Z"},
                                                   {"Яндекс", "Y"},
                                                   {"Edge", "E"},
                                                   {"Edge (old)", "E"},
                                                   {"", "N"},
                                                   {"  ", "B"},
                                                   {"NoId", ""},
                                                   {"alpha", "A"},
                                                   {"Блокнот", "Notepad"}})
            << QStringList{"alpha=A", "Edge=E", "zoom=Z", "Блокнот=Notepad", "Яндекс=Y"};
        // The number, the string and null are skipped without failing the list. The name 42
        // becomes text and the id loses its blanks.
        QTest::newRow("not objects, numbers as text")
            << QStringLiteral("[1,\"x\",null,{\"Name\":42,\"AppID\":\" id \"}]") << QStringList{"42=id"};
    }
    void parseStartApps() {
        QFETCH(QString, out);
        QFETCH(QStringList, apps);
        const auto parsed = mirvalo::parseStartApps(out);
        // The result is optional, and listing() covers the failures. Here even empty output must
        // give a list, if an empty one.
        QVERIFY(parsed);
        QCOMPARE(labels(*parsed), apps);
    }

    void listing_data() {
        QTest::addColumn<std::optional<CommandResult>>("answer");
        QTest::addColumn<bool>("failed");
        QTest::addColumn<int>("count");
        CommandResult noPowershell;
        noPowershell.error = QStringLiteral("No such file or directory");
        // The output is cut off before the closing bracket, as when a process is stopped while it
        // writes.
        CommandResult hang;
        hang.started = true;
        hang.timedOut = true;
        hang.out = QStringLiteral("[{\"Name\":\"A\",\"AppID\":\"a\"}");
        QTest::newRow("no PowerShell") << std::optional(noPowershell) << true << 0;
        QTest::newRow("not JSON") << std::optional(test::RecordingCommandRunner::exited(
                                         0, QStringLiteral("Get-StartApps : not found")))
                                  << true << 0;
        QTest::newRow("a hang ends at the time-out") << std::optional(hang) << true << 0;
        // Exit code 1 with nothing printed counts as an empty list, while unreadable output at
        // exit code 0 is a failure: the output decides, not the code.
        QTest::newRow("empty, whatever the exit code")
            << std::optional(test::RecordingCommandRunner::exited(1, QString(), QStringLiteral("denied")))
            << false << 0;
        QTest::newRow("two apps") << std::optional(test::RecordingCommandRunner::exited(
                                         0, startApps({{"B", "b"}, {"a", "a"}})))
                                  << false << 2;
    }
    void listing() {
        QFETCH(std::optional<CommandResult>, answer);
        QFETCH(bool, failed);
        QFETCH(int, count);
        Picker p(answer);
        // The sheet is asked for after a failure as well, so the user sees the error text in it.
        QVERIFY(p.opened());
        QCOMPARE(p.model.error(), failed ? mt(QStringLiteral("route.listFailed")) : QString());
        QCOMPARE(p.model.count(), count);
        QVERIFY(!p.model.listing());
        // A single run, in the failing cases too: the model does not retry by itself.
        QCOMPARE(p.tp.commands.calls.size(), 1);
        const auto& call = p.tp.commands.calls.first();
        QCOMPARE(call.program, QStringLiteral("powershell"));
        // -NoProfile keeps a user's profile script from printing into the JSON. The output
        // encoding is set to UTF-8 before the listing, so names outside the console's code page
        // arrive intact.
        QCOMPARE(call.arguments,
                 (QStringList{
                     "-NoProfile", "-Command",
                     "[Console]::OutputEncoding=[System.Text.Encoding]::UTF8; Get-StartApps | Select-Object "
                     "Name,AppID | ConvertTo-Json -Compress"}));
    }

    // One listing and one sheet at a time; every opening lists afresh.
    void opensOnce() {
        Picker p(test::RecordingCommandRunner::exited(0, startApps({{"A", "a"}})));
        p.model.open();
        // The listing has begun by the time open() returns and is still waiting for the runner, so
        // the second open() falls into it and must add neither a run nor a sheet.
        QVERIFY(p.model.listing());
        p.model.open();
        QVERIFY(p.sheet.wait(5000));
        QCOMPARE(p.sheet.count(), 1);
        // The model is told about the sheet from outside. While it counts as open, open() starts
        // no listing.
        p.model.setSheetOpen(true);
        p.model.open();
        QVERIFY(!p.model.listing());
        p.model.setSheetOpen(false);
        QVERIFY(p.opened());
        // Four openings, two runs: the one during the listing and the one under the open sheet
        // started nothing.
        QCOMPARE(p.tp.commands.calls.size(), 2);
    }

    void searchAndTick() {
        QList<QPair<QString, QString>> apps{{"Telegram", "Telegram.Desktop"},
                                            {"Яндекс Браузер", "Yandex.Browser"}};
        for (int i = 0; i < 5000; ++i) {
            apps.append({QStringLiteral("App %1").arg(i), QStringLiteral("Vendor.App%1").arg(i)});
        }
        Picker p(test::RecordingCommandRunner::exited(0, startApps(apps)));
        QVERIFY(p.opened());
        QCOMPARE(p.model.count(), 5002);
        QAbstractItemModelTester tester(&p.model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Capitals in Cyrillic find "Яндекс Браузер", so ignoring case is not limited to Latin
        // letters.
        p.model.setSearch(QStringLiteral("ЯНДЕКС"));
        QCOMPARE(p.model.count(), 1);
        // The word occurs in the id "Telegram.Desktop" but not in the title "Telegram": the search
        // covers both.
        p.model.setSearch(QStringLiteral("desktop"));
        QCOMPARE(p.model.count(), 1);
        const QModelIndex row = p.model.index(0);
        QCOMPARE(row.data(AppPickerModel::TitleRole).toString(), QStringLiteral("Telegram"));
        QVERIFY(!row.data(AppPickerModel::CheckedRole).toBool());
        QSignalSpy changed(&p.model, &QAbstractItemModel::dataChanged);
        // The row number counts within the filtered list. Row 0 is Telegram here, and the
        // controller receives its id, not its title.
        p.model.toggle(0);
        QCOMPARE(p.routing.appsDirect(), QStringList{"Telegram.Desktop"});
        QVERIFY(p.model.index(0).data(AppPickerModel::CheckedRole).toBool());
        QCOMPARE(changed.count(), 1);
        p.model.toggle(0);
        QVERIFY(p.routing.appsDirect().isEmpty());
        // Matches the title "App 4999" alone, since the ids are written without the blank.
        // Clearing the search then brings back all 5002 rows.
        p.model.setSearch(QStringLiteral("app 4999"));
        QCOMPARE(p.model.count(), 1);
        p.model.setSearch(QString());
        QCOMPARE(p.model.count(), 5002);
    }
};

// The class with Q_OBJECT is defined in this source file, so the moc output is included below,
// after the definition it needs.
MIRVALO_TEST_MAIN(TestRoutingScreen)
#include "test_routing_screen.moc"
