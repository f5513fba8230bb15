#pragma once

// The process-wide objects that QML reads as singletons. The composition root installs the
// instances it made before the first QML file loads; each singleton's create() hands that instance
// to the engine without giving the engine its ownership.

#include "i18n/mtexts.h"
#include "theme/m_colors.h"
#include "theme/m_sizes.h"
#include "theme/motion.h"
#include "theme/text_styles.h"
#include "theme/theme_controller.h"

#include <QJSEngine>
#include <QtQml/qqml.h>

namespace mirvalo {

template <typename T> struct QmlInstance {
    static inline T* installed = nullptr;

    static T* create(QQmlEngine*, QJSEngine*) {
        Q_ASSERT_X(installed, "QmlInstance", "the composition root installs every singleton first");
        QJSEngine::setObjectOwnership(installed, QJSEngine::CppOwnership);
        return installed;
    }
};

struct TextsForeign : QmlInstance<MTexts> {
    Q_GADGET
    QML_FOREIGN(mirvalo::MTexts)
    QML_NAMED_ELEMENT(Texts)
    QML_SINGLETON
};

struct ColorsForeign : QmlInstance<MColors> {
    Q_GADGET
    QML_FOREIGN(mirvalo::MColors)
    QML_NAMED_ELEMENT(MColors)
    QML_SINGLETON
};

struct ThemeForeign : QmlInstance<ThemeController> {
    Q_GADGET
    QML_FOREIGN(mirvalo::ThemeController)
    QML_NAMED_ELEMENT(Theme)
    QML_SINGLETON
};

struct MotionForeign : QmlInstance<MMotion> {
    Q_GADGET
    QML_FOREIGN(mirvalo::MMotion)
    QML_NAMED_ELEMENT(Motion)
    QML_SINGLETON
};

// Stateless: every engine gets its own.
struct StylesForeign {
    Q_GADGET
    QML_FOREIGN(mirvalo::MStyles)
    QML_NAMED_ELEMENT(MStyles)
    QML_SINGLETON
public:
    static MStyles* create(QQmlEngine*, QJSEngine*) { return new MStyles; }
};

struct SizesForeign {
    Q_GADGET
    QML_FOREIGN(mirvalo::MSizes)
    QML_NAMED_ELEMENT(MSizes)
    QML_SINGLETON
public:
    static MSizes* create(QQmlEngine*, QJSEngine*) { return new MSizes; }
};

inline void installQmlSingletons(MTexts& texts, MColors& colors, ThemeController& theme, MMotion& motion) {
    QmlInstance<MTexts>::installed = &texts;
    QmlInstance<MColors>::installed = &colors;
    QmlInstance<ThemeController>::installed = &theme;
    QmlInstance<MMotion>::installed = &motion;
}

} // namespace mirvalo
