/*
 * Fetches the FAQ for one language and keeps the last non-empty answer as compact JSON in the
 * settings store, where later reads find it. Refreshing and reading share nothing but that stored
 * value, so a refused write costs the cache while the caller still gets the fresh list.
 */
#include "content/faq_store.h"

#include "api/mirvalo_api.h"
#include "i18n/lang_controller.h"
#include "i18n/mstrings.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>

namespace mirvalo {

FaqStore::FaqStore(KeyValueStore& settings, LangController& lang, QObject* parent)
    : QObject(parent)
    , _settings(settings)
    , _lang(lang) {}

QString FaqStore::cacheKey(const QString& lang) {
    return kKeyPrefix + QLatin1Char('_') + lang;
}

QList<FaqItem> FaqStore::builtIn() {
    QList<FaqItem> items;
    for (int i = 1; i <= 4; ++i) {
        items.append({mt(QStringLiteral("faq.q%1").arg(i)), mt(QStringLiteral("faq.a%1").arg(i))});
    }
    return items;
}

QCoro::Task<std::optional<QList<FaqItem>>> FaqStore::refresh(MirvaloApi& api) {
    QPointer<FaqStore> self(this);
    const QString lang = _lang.code();
    const QList<FaqItem> items = co_await api.faq(lang);
    // The store may be destroyed during the request, so self is tested before the code below
    // touches _settings.
    if (!self || items.isEmpty()) {
        co_return std::nullopt;
    }
    QJsonArray array;
    for (const FaqItem& item : items) {
        array.append(item.toJson());
    }
    if (!_settings.setString(cacheKey(lang),
                             QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact)))) {
        qWarning("faq: the settings store refused the %s cache", qPrintable(lang));
    }
    co_return items;
}

QList<FaqItem> FaqStore::cachedOrBuiltIn() const {
    const std::optional<QString> raw = _settings.string(cacheKey(_lang.code()));
    if (!raw) {
        return builtIn();
    }
    // Text that does not parse gives a null document whose array() is empty, so broken JSON ends
    // in the built-in list, as does an array without objects.
    const QJsonDocument doc = QJsonDocument::fromJson(raw->toUtf8());
    QList<FaqItem> items;
    for (const QJsonValue& value : doc.array()) {
        if (value.isObject()) {
            items.append(FaqItem::fromJson(value.toObject()));
        }
    }
    return items.isEmpty() ? builtIn() : items;
}

} // namespace mirvalo
