#include "i18n/mtexts.h"

#include "i18n/lang_controller.h"
#include "i18n/mstrings.h"

#include <QJSEngine>
#include <QJSValueIterator>

namespace mirvalo {

namespace {

// Plain script functions that forward to this object: reading them goes through the notifying
// properties, which is what ties a binding to the language.
const QString kFunctions = QStringLiteral(R"((function (o) {
    return {
        t: function (key, params) { return o.lookup(key, params); },
        country: function (code, fallback) { return o.countryName(code, fallback); },
        days: function (n) { return o.dayCount(n); },
        otherSignIns: function (n) { return o.otherSignInCount(n); }
    };
}))");

} // namespace

MTexts::MTexts(LangController& lang, QObject* parent)
    : QObject(parent)
    , _lang(lang) {
    QJSEngine::setObjectOwnership(this, QJSEngine::CppOwnership);
    connect(&_lang, &LangController::changed, this, &MTexts::changed);
}

QString MTexts::code() const {
    return _lang.code();
}

QJSValue MTexts::function(const QString& name) const {
    QJSEngine* engine = qjsEngine(this);
    if (!engine) {
        return {};
    }
    if (_engine != engine) {
        _engine = engine;
        _functions = engine->evaluate(kFunctions).call({engine->newQObject(const_cast<MTexts*>(this))});
    }
    return _functions.property(name);
}

QString MTexts::lookup(const QString& key, const QJSValue& params) const {
    MtParams values;
    if (params.isObject()) {
        // Script objects keep their insertion order; mt() substitutes in that order.
        QJSValueIterator it(params);
        while (it.hasNext()) {
            it.next();
            values.append({it.name(), it.value().toString()});
        }
    }
    return mt(key, values);
}

QString MTexts::countryName(const QString& code, const QString& fallback) const {
    return mCountry(code, fallback);
}

QString MTexts::dayCount(double n) const {
    return mDays(qint64(n));
}

QString MTexts::otherSignInCount(double n) const {
    return mOtherSignIns(qint64(n));
}

} // namespace mirvalo
