// The support page under load, offscreen, with animations on: a 100-question FAQ from the service and
// 20 queued messages of the longest length. It opens the page, opens and closes tiles (some after
// scrolling), and counts the frames that end more than 16 ms after the input that asked for them,
// and the frames whose own work (synchronising and rendering) took longer than 16 ms; it also types
// 100 keys into the message field. Goal: opening and typing, no frame over 16 ms. The page's content
// is made between frames: beside the opening goes the time until the form is shown. Each round
// opens the page once more in the same engine, whose types are then loaded, as the application's
// are from its start. Then it times
// queueing and flushing those 20 messages in an INI settings file.
//   bench_support_page [rounds]
#include "api/api_fixture.h"
#include "app/open_link.h"
#include "content/faq_store.h"
#include "content/support_queue.h"
#include "diag/diag_log.h"
#include "i18n/lang_controller.h"
#include "platform/settings_store.h"
#include "ui/qml_ui.h"
#include "ui/screens/support_services.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlEngineExtensionPlugin>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <memory>

Q_IMPORT_QML_PLUGIN(MirvaloPlugin)

using namespace mirvalo;
using namespace mirvalo::test;

namespace {

class FrameClock : public QObject {
public:
    explicit FrameClock(QQuickWindow* window) {
        _timer.start();
        connect(
            window, &QQuickWindow::beforeSynchronizing, this, [this] { _syncStart = _timer.nsecsElapsed(); },
            Qt::DirectConnection);
        connect(
            window, &QQuickWindow::frameSwapped, this,
            [this] {
                const qint64 now = _timer.nsecsElapsed();
                workMs.append(double(now - _syncStart) / 1e6);
                if (_inputAt >= 0) {
                    inputToFrameMs.append(double(now - _inputAt) / 1e6);
                    kinds.append(_kind);
                    _inputAt = -1;
                }
                ++frames;
            },
            Qt::DirectConnection);
    }
    // An input is about to be given: the next frame's end answers it.
    void input(char kind) {
        _kind = kind;
        _inputAt = _timer.nsecsElapsed();
    }

    QList<double> inputToFrameMs;
    // 'o' opening, 't' a tap on a tile, 's' a scroll.
    QList<char> kinds;
    QList<double> workMs;
    int frames = 0;

private:
    QElapsedTimer _timer;
    qint64 _syncStart = 0;
    qint64 _inputAt = -1;
    char _kind = 0;
};

// The visible items of that name under `item`, in the visual tree (list delegates included).
void drawn(QQuickItem* item, const QString& name, QList<QQuickItem*>& found) {
    if (item->objectName() == name && item->isVisible()) {
        found << item;
    }
    for (QQuickItem* child : item->childItems()) {
        drawn(child, name, found);
    }
}

void settle(int ms) {
    QTest::qWait(ms);
}

QJsonArray hundredQuestions() {
    QJsonArray items;
    for (int i = 1; i <= 100; ++i) {
        QString answer;
        for (int line = 0; line < 1 + i % 5; ++line) {
            answer += QStringLiteral("Answer %1, line %2: switch the server to Auto and reconnect; check the "
                                     "subscription in Account.\n")
                          .arg(i)
                          .arg(line + 1);
        }
        items.append(QJsonObject{
            {"q", QStringLiteral("Question %1: why does the connection drop now and then?").arg(i)},
            {"a", answer}});
    }
    return items;
}

struct Figures {
    QList<double> inputToFrame;
    QList<char> kinds;
    QList<double> work;
    QList<double> opening;
    // From the input until the form is shown, and the longest frame's own work on the way.
    QList<double> contentShown;
    QList<double> comingWork;
};

double percentile(QList<double> values, double p) {
    if (values.isEmpty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    return values[std::min<qsizetype>(values.size() - 1, qsizetype(p * double(values.size())))];
}

int over16(const QList<double>& values) {
    return int(std::count_if(values.cbegin(), values.cend(), [](double ms) { return ms > 16.0; }));
}

// One round: a fresh page over a fresh service and queue.
Figures pageRound(QmlUi& ui) {
    ApiFixture f;
    f.platform.timing = Timing();
    f.service.json("GET", QStringLiteral("/api/content/faq"), QJsonDocument(hundredQuestions()));
    // The service is down: the 20 stay queued while the page is open.
    f.service.json("POST", QStringLiteral("/api/web/support"), QJsonObject{{"detail", "down"}}, 503);
    DiagLog diag(f.platform.platform());
    SupportQueue queue(f.platform.settings, f.platform.clock, &diag);
    for (int i = 0; i < SupportQueue::kMaxEntries; ++i) {
        queue.enqueue(QString(SupportQueue::kMaxTextLength, QChar(u'ж')), QStringLiteral("1.0.0+119"));
    }
    FaqStore faq(f.platform.settings, ui.lang);
    DesktopLinkOpener links;
    SupportServices services(
        SupportServices::Deps{*f.api, queue, faq, ui.lang, links, f.platform.system, f.platform.clock, &diag,
                              f.platform.endpoints.supportBotLink, f.platform.endpoints.supportEmail});

    QQuickView view;
    view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.resize(420, 760);
    view.setInitialProperties({{QStringLiteral("services"), QVariant::fromValue(&services)}});
    view.setColor(Qt::black);
    FrameClock clock(&view);
    view.show();
    settle(200);

    // Opening the page; its content follows between frames.
    const QUrl page(QStringLiteral("qrc:/qt/qml/Mirvalo/screens/SupportScreen.qml"));
    QElapsedTimer opened;
    opened.start();
    clock.input('o');
    view.setSource(page);
    if (view.status() != QQuickView::Ready) {
        qFatal("the support page did not load");
    }
    QDeadlineTimer deadline(10000);
    QQuickItem* root = view.rootObject();
    const auto contentShown = [&root] {
        QList<QQuickItem*> found;
        drawn(root, QStringLiteral("supportInput"), found);
        return !found.isEmpty();
    };
    const qsizetype framesBefore = clock.workMs.size();
    while (!contentShown() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    const double shown = double(opened.nsecsElapsed()) / 1e6;
    const QList<double> coming = clock.workMs.mid(framesBefore);
    QObject* model = root->property("model").value<QObject*>();
    while (model->property("faq").toList().size() < 100 && !deadline.hasExpired()) {
        settle(20);
    }
    settle(800);
    const double opening = clock.inputToFrameMs.value(0);
    double comingMax = 0;
    for (const double ms : coming) {
        comingMax = std::max(comingMax, ms);
    }

    // Typing a message: 100 keys, one a frame or so apart.
    QList<QQuickItem*> inputs;
    drawn(root, QStringLiteral("supportInput"), inputs);
    if (QQuickItem* input = inputs.value(0)) {
        input->forceActiveFocus();
        settle(100);
        const QString keys = QStringLiteral("the connection drops every few minutes since yesterday ");
        for (int i = 0; i < 100; ++i) {
            clock.input('k');
            QTest::keyClick(&view, keys.at(i % keys.size()).toLatin1());
            settle(30);
        }
        settle(200);
    } else {
        qFatal("no support input on the page");
    }

    QList<QQuickItem*> lists;
    drawn(root, QStringLiteral("supportList"), lists);
    QQuickItem* list = lists.value(0);
    if (list == nullptr) {
        qFatal("no list on the page");
    }
    for (int round = 0; round < 3; ++round) {
        for (int open = 0; open < 2; ++open) {
            // The rows of the tiles in view, top to bottom.
            QList<QPointer<QQuickItem>> rows;
            QList<QQuickItem*> all;
            drawn(root, QStringLiteral("faqRow"), all);
            for (QQuickItem* row : all) {
                const QPointF at = row->mapToItem(list, QPointF(row->width() / 2, row->height() / 2));
                if (row->isVisible() && at.y() > 10 && at.y() < list->height() - 10) {
                    rows.append(row);
                }
            }
            for (const QPointer<QQuickItem>& row : rows.mid(0, 4)) {
                // Opening a tile above may have moved this one out and its delegate away.
                if (!row) {
                    continue;
                }
                const QPointF at = row->mapToScene(QPointF(row->width() / 2, row->height() / 2));
                if (at.y() < 70 || at.y() > view.height() - 10) {
                    continue;
                }
                clock.input('t');
                QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, at.toPoint());
                settle(260);
            }
        }
        // Further down the list.
        clock.input('s');
        list->setProperty("contentY", list->property("contentY").toReal() + 900);
        settle(300);
    }
    view.setSource(QUrl());
    settle(100);
    // Once more in the same engine, whose types are loaded now, as the application's are.
    clock.input('a');
    view.setSource(page);
    settle(800);
    view.setSource(QUrl());
    settle(100);
    return {clock.inputToFrameMs, clock.kinds, clock.workMs, {opening}, {shown}, {comingMax}};
}

// Queueing the 20 longest messages and flushing them to a service that takes them, in an INI file.
void queueRound(QList<double>& enqueueMs, QList<double>& flushMs, qint64& fileBytes) {
    ApiFixture f;
    f.service.json("POST", QStringLiteral("/api/web/support"), QJsonObject{{"ok", true}});
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("settings.ini"));
    SettingsStore settings(ini);
    SupportQueue queue(settings, f.platform.clock);
    const QString text(SupportQueue::kMaxTextLength, QChar(u'ж'));
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < SupportQueue::kMaxEntries; ++i) {
        queue.enqueue(text, QStringLiteral("1.0.0+119"));
    }
    enqueueMs.append(double(t.nsecsElapsed()) / 1e6);
    fileBytes = QFileInfo(ini).size();
    t.restart();
    const int delivered = QCoro::waitFor(queue.flush(*f.api));
    flushMs.append(double(t.nsecsElapsed()) / 1e6);
    if (delivered != SupportQueue::kMaxEntries || queue.pendingCount() != 0) {
        qFatal("the flush delivered %d", delivered);
    }
}

} // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Frames on the GUI thread: an input and the frame that answers it are seen in order.
    qputenv("QSG_RENDER_LOOP", "basic");
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    registerMirvaloFonts();
    QGuiApplication::setFont(mUiFont(14));
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 3;

    QmlUi ui(true, QStringLiteral("en"));
    // The application has the controls library and its own module imported from its start, so
    // the process imports them once before the rounds; each round still opens the page in an
    // engine of its own, where its types load anew.
    {
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent imports(&engine);
        imports.setData(
            "import QtQuick\nimport QtQuick.Controls\nimport QtQuick.Layouts\nimport Mirvalo\nItem {}\n",
            QUrl());
        std::unique_ptr<QObject> item(imports.create());
        if (!item) {
            qFatal("the imports did not load: %s", qPrintable(imports.errorString()));
        }
    }
    Figures all;
    for (int i = 0; i < rounds; ++i) {
        const Figures f = pageRound(ui);
        all.inputToFrame += f.inputToFrame;
        all.kinds += f.kinds;
        all.work += f.work;
        all.opening += f.opening;
        all.contentShown += f.contentShown;
        all.comingWork += f.comingWork;
    }
    qInfo(
        "support page, %d rounds: %lld inputs, input to frame end median %.1f ms, p95 %.1f ms, max %.1f ms, "
        "over 16 ms: %d",
        rounds, qlonglong(all.inputToFrame.size()), percentile(all.inputToFrame, 0.5),
        percentile(all.inputToFrame, 0.95), percentile(all.inputToFrame, 1.0), over16(all.inputToFrame));
    int openingAndTypingOver = 0;
    for (const auto& [kind, name] :
         {std::pair{'o', "opening the page"}, std::pair{'a', "opening again, types loaded"},
          std::pair{'k', "a key typed"}, std::pair{'t', "a tap on a tile"},
          std::pair{'s', "a scroll of 900 px"}}) {
        QList<double> of;
        for (qsizetype i = 0; i < all.inputToFrame.size(); ++i) {
            if (all.kinds[i] == kind) {
                of.append(all.inputToFrame[i]);
            }
        }
        qInfo("  %s: %lld, median %.1f ms, max %.1f ms, over 16 ms: %d", name, qlonglong(of.size()),
              percentile(of, 0.5), percentile(of, 1.0), over16(of));
        if (kind == 'o' || kind == 'k') {
            openingAndTypingOver += over16(of);
        }
    }
    qInfo("  the form shown after: median %.1f ms, max %.1f ms; frames on the way, own work max %.1f ms",
          percentile(all.contentShown, 0.5), percentile(all.contentShown, 1.0),
          percentile(all.comingWork, 1.0));
    qInfo("goal: opening the page and typing in it, no frame later than 16 ms after its input: %d over, %s",
          openingAndTypingOver, openingAndTypingOver == 0 ? "met" : "MISSED");
    qInfo("  frames: %lld, own work median %.1f ms, p95 %.1f ms, max %.1f ms, over 16 ms: %d",
          qlonglong(all.work.size()), percentile(all.work, 0.5), percentile(all.work, 0.95),
          percentile(all.work, 1.0), over16(all.work));

    QList<double> enqueueMs;
    QList<double> flushMs;
    qint64 fileBytes = 0;
    for (int i = 0; i < rounds; ++i) {
        queueRound(enqueueMs, flushMs, fileBytes);
    }
    qInfo("queue of 20 x %lld characters in an INI file (%lld bytes): enqueue all median %.1f ms, flush all "
          "median %.1f ms",
          qlonglong(SupportQueue::kMaxTextLength), qlonglong(fileBytes), percentile(enqueueMs, 0.5),
          percentile(flushMs, 0.5));
    return 0;
}
