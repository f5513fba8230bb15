#pragma once

// The QML singletons (texts, colours, theme, motion) over a test platform, installed for the views
// a test loads. Animations are off unless a test wants them.

#include "i18n/lang_controller.h"
#include "i18n/mtexts.h"
#include "support/test_platform.h"
#include "theme/m_colors.h"
#include "theme/motion.h"
#include "theme/theme_controller.h"
#include "ui/qml_singletons.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QVariantMap>
#include <memory>

namespace mirvalo::test {

struct QmlUi {
    TestPlatform tp;
    LangController lang{tp.platform()};
    MTexts texts{lang};
    MColors colors;
    ThemeController theme{tp.settings, tp.system, colors};
    MMotion motion;

    // `language` empty: the stored or system language.
    explicit QmlUi(bool animations = false, const QString& language = {}) {
        lang.load();
        if (!language.isEmpty()) {
            lang.setLangName(language);
        }
        theme.load();
        motion.setEnabled(animations);
        installQmlSingletons(texts, colors, theme, motion);
    }
};

// The object that an inline QML text makes in `engine` (the module found under qrc:/qt/qml), with
// its initial properties; null, with the errors as a warning, when it cannot be made.
inline std::unique_ptr<QObject> createInlineQml(QQmlEngine& engine, const QByteArray& qml,
                                                const QVariantMap& initial = {}) {
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(&engine);
    component.setData(qml, QUrl(QStringLiteral("qrc:/mirvalo_test/Inline.qml")));
    std::unique_ptr<QObject> object(component.createWithInitialProperties(initial));
    if (!object) {
        qWarning("%s", qPrintable(component.errorString()));
    }
    return object;
}

} // namespace mirvalo::test
