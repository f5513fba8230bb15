#pragma once

#include <QJSValue>
#include <QObject>
#include <QPointer>

class QJSEngine;

namespace mirvalo {

class LangController;

// The one object through which QML reads texts. Its functions are properties that notify whenever
// the language changes, so a binding such as `text: Texts.t("nav.home")` depends on `t` and
// re-evaluates at once when the user picks another language:
//   Texts.t(key[, params])            mt(); params is a JS object, e.g. {n: 2, slots: 5}
//   Texts.country(code, fallback)     mCountry()
//   Texts.days(n), Texts.otherSignIns(n)   the plural helpers
//   Texts.code                        "ru" or "en"
class MTexts : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString code READ code NOTIFY changed)
    Q_PROPERTY(QJSValue t READ t NOTIFY changed)
    Q_PROPERTY(QJSValue country READ country NOTIFY changed)
    Q_PROPERTY(QJSValue days READ days NOTIFY changed)
    Q_PROPERTY(QJSValue otherSignIns READ otherSignIns NOTIFY changed)
public:
    explicit MTexts(LangController& lang, QObject* parent = nullptr);

    QString code() const;
    QJSValue t() const { return function(QStringLiteral("t")); }
    QJSValue country() const { return function(QStringLiteral("country")); }
    QJSValue days() const { return function(QStringLiteral("days")); }
    QJSValue otherSignIns() const { return function(QStringLiteral("otherSignIns")); }

    // What the functions above call; usable directly from C++.
    Q_INVOKABLE QString lookup(const QString& key, const QJSValue& params = QJSValue()) const;
    Q_INVOKABLE QString countryName(const QString& code, const QString& fallback) const;
    Q_INVOKABLE QString dayCount(double n) const;
    Q_INVOKABLE QString otherSignInCount(double n) const;

Q_SIGNALS:
    void changed();

private:
    // The named function of the script object made for the engine that shows this object.
    QJSValue function(const QString& name) const;

    LangController& _lang;
    mutable QPointer<QJSEngine> _engine;
    mutable QJSValue _functions;
};

} // namespace mirvalo
