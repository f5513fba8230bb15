// The shape of the string table: keys, groups, placeholders, and every key the code names literally.
#include "i18n/string_table.h"
#include "support/test_main.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

using namespace mirvalo;

namespace {

// One run of neighbouring rows in the table: name is the key's text before its first dot, count is
// how many rows in a row carry it.
struct Group {
    const char* name;
    int count;
};

// Groups in table order with their sizes.
constexpr Group kGroups[] = {
    {"nav", 4},     {"lang", 4},     {"update", 16},  {"shell", 6},     {"tg", 8},        {"country", 9},
    {"region", 3},  {"home", 26},    {"server", 2},   {"app", 1},       {"servers", 19},  {"ring", 8},
    {"onb", 4},     {"support", 13}, {"route", 24},   {"auth", 70},     {"acct", 132},    {"email", 11},
    {"legal", 11},  {"tavrin", 83},  {"ref", 9},      {"trial", 10},    {"tile", 5},      {"pc", 49},
    {"notice", 4},  {"tray", 10},    {"balloon", 10}, {"details", 26},  {"check", 15},    {"timeline", 30},
    {"reason", 25}, {"balloons", 2}, {"closeAsk", 4}, {"closeTray", 2}, {"autostart", 7}, {"autoconnect", 2},
    {"err", 15},    {"vpn", 19},     {"evict", 4},    {"faq", 8},       {"diag", 12},     {"plan", 5},
    {"org", 3},     {"link", 5},     {"leave", 8},    {"reader", 3},
};

QString key(const StringRow& row) {
    return QString::fromUtf8(row.key);
}

// Collects the placeholders with their braces into a set, so order and repeats do not count: "{a}
// of {b}" and "{b}: {a}, {a}" give equal sets. Text without placeholders gives an empty set.
QSet<QString> placeholders(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral(R"(\{[A-Za-z]+\})"));
    QSet<QString> names;
    for (auto it = pattern.globalMatch(text); it.hasNext();) {
        names.insert(it.next().captured());
    }
    return names;
}

} // namespace

class TestStringTable : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void groupsInOrderWithTheirSizes() {
        const auto rows = stringTable();
        // 746 is the sum of the counts in kGroups, so adding or removing a row means changing both
        // this number and the count of its group.
        QCOMPARE(rows.size(), size_t(746));
        // Runs on across the groups and is not reset, so each group has to start exactly where the
        // one before it ended.
        size_t at = 0;
        for (const Group& group : kGroups) {
            for (int i = 0; i < group.count; ++i, ++at) {
                // Checked before rows[at] is read: a table that is too short fails here with the
                // group's name instead of being indexed past its end.
                QVERIFY2(at < rows.size(), group.name);
                QCOMPARE(key(rows[at]).section(QLatin1Char('.'), 0, 0), QString::fromLatin1(group.name));
            }
        }
        QCOMPARE(at, rows.size());
    }

    // Every country name has its form after "через", and nothing else does.
    void everyCountryHasItsSecondForm() {
        QStringList codes;
        for (const StringRow& row : stringTable()) {
            if (key(row).startsWith(QLatin1String("country."))) {
                // 8 is the length of "country.", so "country.de" leaves "de".
                codes << key(row).mid(8);
            }
        }
        QStringList cased;
        for (const CountryCase& row : countryCases()) {
            cased << QString::fromUtf8(row.code);
            QVERIFY(!QString::fromUtf8(row.ruVia).isEmpty());
        }
        // Comparing lists, not sets, also fixes the order and catches a repeated code: the second
        // forms must follow the table's country rows one for one.
        QCOMPARE(cased, codes);
    }

    void keysAreUniqueAndWellFormed() {
        // Exactly one dot is allowed. Digits may stand only in the entry name after its first
        // letter, and underscores are refused.
        static const QRegularExpression camel(QStringLiteral(R"(^[a-z][a-zA-Z]*\.[a-z][a-zA-Z0-9]*$)"));
        // The one exception to camel case: "ref.not_found" fails the pattern above and passes
        // here. In other groups an underscore is an error.
        static const QRegularExpression reason(QStringLiteral(R"(^ref\.[a-z_]+$)"));
        QSet<QString> seen;
        for (const StringRow& row : stringTable()) {
            const QString k = key(row);
            QVERIFY2(!seen.contains(k), qPrintable(k));
            seen.insert(k);
            QVERIFY2(camel.match(k).hasMatch() || reason.match(k).hasMatch(), qPrintable(k));
        }
    }

    // Both columns are filled and name the same placeholders; every brace belongs to a placeholder.
    void bothLanguagesCarryTheSamePlaceholders() {
        static const QRegularExpression placeholder(QStringLiteral(R"(\{[A-Za-z]+\})"));
        // Takes its text by value because remove() edits it. Whatever brace is left belongs to no
        // placeholder: "{name" leaves its opening brace, and "{n1}" stays whole because the
        // pattern takes letters only.
        const auto stray = [](QString text) {
            text.remove(placeholder);
            return text.contains(QLatin1Char('{')) || text.contains(QLatin1Char('}'));
        };
        for (const StringRow& row : stringTable()) {
            const QString ru = QString::fromUtf8(row.ru);
            const QString en = QString::fromUtf8(row.en);
            QVERIFY2(!ru.trimmed().isEmpty() && !en.trimmed().isEmpty(), row.key);
            QCOMPARE(placeholders(ru), placeholders(en));
            QVERIFY2(!stray(ru) && !stray(en), row.key);
        }
    }

    // Every literal "group.entry" in the sources (C++ and QML) is a key of the table.
    void everyLiteralKeyInTheSourcesExists() {
        QSet<QString> keys;
        QStringList groups;
        for (const StringRow& row : stringTable()) {
            keys.insert(key(row));
        }
        // The group names become the alternatives of the search pattern, so a quoted text whose
        // prefix is not listed in kGroups is not taken for a key.
        for (const Group& group : kGroups) {
            groups << QString::fromLatin1(group.name);
        }
        // A quoted group name, a point and an entry name, and nothing else inside the quotes (double
        // quotes in C++ and QML, single quotes in QML too).
        const QRegularExpression literal(
            QStringLiteral("([\"'])((?:%1)\\.[A-Za-z_][A-Za-z0-9_]*)\\1").arg(groups.join(QLatin1Char('|'))));
        // Quoted file names share the shape of a key.
        static const QRegularExpression fileName(QStringLiteral(
            R"(\.(exe|dll|txt|log|json|dat|sys|ps1|bat|cmd|so|apk|qml|js|svg|png|xml|ini|sh|html)$)"));
        // Misses are gathered and reported together at the end, so one run shows the full list
        // with path and line.
        QStringList missing;
        int files = 0;
        int found = 0;
        QDirIterator it(
            QStringLiteral(MIRVALO_SOURCE_DIR "/src"),
            {QStringLiteral("*.cpp"), QStringLiteral("*.h"), QStringLiteral("*.qml"), QStringLiteral("*.js")},
            QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // The table's own source is left out, so found counts only literals written elsewhere.
            if (path.endsWith(QLatin1String("/i18n/string_table.cpp"))) {
                continue;
            }
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            ++files;
            // Searching line by line gives the line number for the report. The count starts at
            // zero, hence n + 1 below.
            const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
            for (qsizetype n = 0; n < lines.size(); ++n) {
                for (auto m = literal.globalMatch(lines[n]); m.hasNext();) {
                    // Group 1 is the opening quote, which the pattern requires again at the end;
                    // group 2 is the key without quotes.
                    const QString k = m.next().captured(2);
                    ++found;
                    // The table is asked first, so a real key that ends like a file name still
                    // counts as known. Only an unknown one such as "app.exe" is excused by its
                    // ending.
                    if (!keys.contains(k) && !fileName.match(k).hasMatch()) {
                        missing << QStringLiteral("%1:%2 %3").arg(path).arg(n + 1).arg(k);
                    }
                }
            }
        }
        // With a wrong source folder nothing would be read and missing would stay empty, so the
        // test would pass without having checked anything.
        QVERIFY(files > 0 && found > 0);
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1Char('\n'))));
    }
};

MIRVALO_TEST_GUILESS_MAIN(TestStringTable)
#include "test_string_table.moc"
