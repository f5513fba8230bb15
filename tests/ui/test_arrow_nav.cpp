// Where an arrow key, Home, End or a page key moves the focus inside a group of controls, from the
// members' places on screen: a list, a segmented control and chips that wrap onto lines of
// different lengths.
#include "support/test_main.h"
#include "ui/arrow_nav.h"

#include <QtTest>

using namespace mirvalo;

namespace {

// Three chips on the first line, two wider ones on the second, one on the third.
const QList<QRectF> kChips{{0, 0, 60, 30},  {70, 0, 60, 30},   {140, 0, 60, 30},
                           {0, 40, 95, 30}, {105, 40, 95, 30}, {30, 80, 60, 30}};

// Rows of 64 pixels with 8 between them, made in an order that is not the order on screen.
QList<QRectF> rows() {
    QList<QRectF> out;
    for (const int line : {2, 0, 1, 3, 4, 5, 6, 7, 8, 9}) {
        out << QRectF(0, line * 72, 300, 64);
    }
    return out;
}

} // namespace

class TestArrowNav : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void pick_data() {
        QTest::addColumn<QList<QRectF>>("rects");
        QTest::addColumn<int>("layout");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("expected");
        const QList<QRectF> list = rows();
        const QList<QRectF> segments{{0, 0, 100, 34}, {100, 0, 100, 34}, {200, 0, 100, 34}};
        const int v = ArrowNav::Vertical;
        const int h = ArrowNav::Horizontal;
        const int g = ArrowNav::Grid;
        // Indices of `rows()` by line: line 0 is index 1, line 1 index 2, line 2 index 0.
        QTest::newRow("list: down goes by place, not by index") << list << v << 1 << int(Qt::Key_Down) << 2;
        QTest::newRow("list: up") << list << v << 0 << int(Qt::Key_Up) << 2;
        QTest::newRow("list: up at the top stays") << list << v << 1 << int(Qt::Key_Up) << 1;
        QTest::newRow("list: down at the end stays") << list << v << 9 << int(Qt::Key_Down) << 9;
        QTest::newRow("list: left is not the list's") << list << v << 0 << int(Qt::Key_Left) << -1;
        QTest::newRow("list: home") << list << v << 5 << int(Qt::Key_Home) << 1;
        QTest::newRow("list: end") << list << v << 1 << int(Qt::Key_End) << 9;
        // A page of 300 pixels: four rows further (4 × 72 = 288).
        QTest::newRow("list: page down") << list << v << 1 << int(Qt::Key_PageDown) << 4;
        QTest::newRow("list: page up") << list << v << 9 << int(Qt::Key_PageUp) << 5;
        QTest::newRow("list: page down near the end") << list << v << 7 << int(Qt::Key_PageDown) << 9;
        QTest::newRow("segments: right") << segments << h << 0 << int(Qt::Key_Right) << 1;
        QTest::newRow("segments: left at the start stays") << segments << h << 0 << int(Qt::Key_Left) << 0;
        QTest::newRow("segments: down is not theirs") << segments << h << 1 << int(Qt::Key_Down) << -1;
        QTest::newRow("segments: end") << segments << h << 0 << int(Qt::Key_End) << 2;
        QTest::newRow("chips: right wraps to the next line") << kChips << g << 2 << int(Qt::Key_Right) << 3;
        QTest::newRow("chips: left wraps back") << kChips << g << 3 << int(Qt::Key_Left) << 2;
        QTest::newRow("chips: down to the nearest below") << kChips << g << 2 << int(Qt::Key_Down) << 4;
        QTest::newRow("chips: down from the first") << kChips << g << 0 << int(Qt::Key_Down) << 3;
        QTest::newRow("chips: down to a short last line") << kChips << g << 4 << int(Qt::Key_Down) << 5;
        QTest::newRow("chips: up two lines") << kChips << g << 5 << int(Qt::Key_Up) << 3;
        QTest::newRow("chips: up on the first line stays") << kChips << g << 1 << int(Qt::Key_Up) << 1;
        QTest::newRow("chips: down on the last line stays") << kChips << g << 5 << int(Qt::Key_Down) << 5;
        QTest::newRow("an unknown key") << kChips << g << 1 << int(Qt::Key_A) << -1;
    }
    void pick() {
        QFETCH(QList<QRectF>, rects);
        QFETCH(int, layout);
        QFETCH(int, from);
        QFETCH(int, key);
        QFETCH(int, expected);
        QCOMPARE(ArrowNav::pick(rects, from, key, ArrowNav::Layout(layout), 300), expected);
    }
};

MIRVALO_TEST_MAIN(TestArrowNav)
#include "test_arrow_nav.moc"
