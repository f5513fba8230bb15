// Renders each screen in both palettes and both languages, in the tall and the wide window, to PNG
// files, with animations off. For review: mirvalo_shots <output folder>.
#include "i18n/lang_controller.h"
#include "i18n/mtexts.h"
#include "support/test_platform.h"
#include "theme/m_colors.h"
#include "theme/motion.h"
#include "theme/text_styles.h"
#include "theme/theme_controller.h"
#include "ui/qml_singletons.h"

#include <QDir>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQmlEngineExtensionPlugin>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickView>
#include <QTimer>

Q_IMPORT_QML_PLUGIN(MirvaloPlugin)

using namespace mirvalo;

namespace {

struct Screen {
    const char* name;
    const char* screen;
    int status;
    int health;
};

void settle(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    registerMirvaloFonts();
    QGuiApplication::setFont(mUiFont(14));
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("shots");
    QDir().mkpath(out);

    test::TestPlatform tp;
    LangController lang(tp.platform());
    lang.load();
    MTexts texts(lang);
    MColors colors;
    ThemeController theme(tp.settings, tp.system, colors);
    theme.load();
    MMotion motion;
    motion.setEnabled(false);
    installQmlSingletons(texts, colors, theme, motion);

    const Screen screens[] = {
        {"gallery", "gallery", 0, 0},
        {"home-off", "home", 0, 0},
        {"home-connected", "home", 2, 2},
        {"home-notraffic", "home", 2, 3},
        {"home-ru", "home-ru", 4, 0},
        {"servers", "servers", 0, 0},
        {"servers-abroad", "servers-abroad", 0, 0},
        {"shell", "shell", 2, 2},
        {"shell-evict", "shell-evict", 0, 0},
        {"shell-message", "shell-message", 1, 0},
    };
    const QSize sizes[] = {QSize(420, 760), QSize(1100, 640)};

    QQuickView view;
    view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
    int written = 0;
    for (const Screen& screen : screens) {
        for (const char* palette : {"light", "dark"}) {
            theme.setModeName(QString::fromLatin1(palette));
            for (const char* language : {"ru", "en"}) {
                lang.setLangName(QString::fromLatin1(language));
                for (const QSize& size : sizes) {
                    view.setSource(QUrl());
                    view.engine()->clearComponentCache();
                    view.resize(size);
                    view.setInitialProperties({{QStringLiteral("screen"), QString::fromLatin1(screen.screen)},
                                               {QStringLiteral("status"), screen.status},
                                               {QStringLiteral("health"), screen.health}});
                    view.setResizeMode(QQuickView::SizeRootObjectToView);
                    view.setSource(QUrl(QStringLiteral("qrc:/mirvalo_test/Shots.qml")));
                    if (view.status() != QQuickView::Ready) {
                        qWarning() << view.errors();
                        return 1;
                    }
                    view.show();
                    settle(150);
                    const QString file = QStringLiteral("%1/%2-%3-%4-%5.png")
                                             .arg(out, QLatin1String(screen.name), QLatin1String(palette),
                                                  QLatin1String(language),
                                                  size.width() > size.height() ? QStringLiteral("wide")
                                                                               : QStringLiteral("tall"));
                    if (!view.grabWindow().save(file)) {
                        qWarning("Could not write %s", qPrintable(file));
                        return 1;
                    }
                    ++written;
                }
            }
        }
    }
    qInfo("%d screenshots in %s", written, qPrintable(out));
    return 0;
}
