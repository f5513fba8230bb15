#pragma once

#include "api/faq_item.h"
#include "platform/key_value_store.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <optional>

namespace mirvalo {

class LangController;
class MirvaloApi;

// The last FAQ the service gave, one cache per language in the settings store, and the four
// built-in questions for when there is none.
class FaqStore : public QObject {
    Q_OBJECT
public:
    static inline const QString kKeyPrefix = QStringLiteral("m_faq_cache_v1");

    FaqStore(KeyValueStore& settings, LangController& lang, QObject* parent = nullptr);

    // Asks the service in the language in force and stores a non-empty answer under that
    // language, even if the language changed while it was on its way. None when the service gave
    // nothing (the cache stays).
    QCoro::Task<std::optional<QList<FaqItem>>> refresh(MirvaloApi& api);
    // The cache of the language in force, or the built-in list; never empty.
    QList<FaqItem> cachedOrBuiltIn() const;
    // The four built-in questions in the language in force.
    static QList<FaqItem> builtIn();
    // The settings key of one language's cache: "m_faq_cache_v1_ru".
    static QString cacheKey(const QString& lang);

private:
    KeyValueStore& _settings;
    LangController& _lang;
};

} // namespace mirvalo
