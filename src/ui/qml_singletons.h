#pragma once

// The process-wide objects that QML reads as singletons. The composition root installs the
// instances it made before the first QML file loads; each singleton's create() hands that instance
// to the engine without giving the engine its ownership.

#include "i18n/mtexts.h"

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

inline void installQmlSingletons(MTexts& texts) {
    QmlInstance<MTexts>::installed = &texts;
}

} // namespace mirvalo
