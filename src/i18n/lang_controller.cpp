/*
 * Turns the user's language choice into the code "ru" or "en" and hands it to the text lookups.
 * load() and set() put the choice in _lang, let _resolve() derive and publish _code, and only then
 * emit changed(), so a listener that re-reads a text already gets the new language. Under the
 * system choice the first preferred UI language decides: "ru-RU" gives "ru", "de-DE" gives "en".
 */
#include "i18n/lang_controller.h"

#include <QLocale>

namespace mirvalo {

namespace {

const QString kLangKey = QStringLiteral("mirvalo_lang");

} // namespace

LangController::LangController(Platform platform, QObject* parent)
    : QObject(parent)
    , _platform(platform) {
    // Publishes the initial "ru", so that lookups made before load() agree with code().
    setActiveLanguageCode(_code);
}

void LangController::load() {
    _lang = mLangFromName(_platform.settings.string(kLangKey).value_or(QString())).value_or(MLang::system);
    _resolve();
    Q_EMIT changed();
}

void LangController::set(MLang lang) {
    _lang = lang;
    _resolve();
    Q_EMIT changed();
    _platform.settings.setString(kLangKey, mLangName(lang));
}

void LangController::setLangName(const QString& name) {
    set(mLangFromName(name).value_or(MLang::system));
}

void LangController::_resolve() {
    switch (_lang) {
    case MLang::ru:
        _code = QStringLiteral("ru");
        break;
    case MLang::en:
        _code = QStringLiteral("en");
        break;
    case MLang::system:
        _code = _systemCode(_platform.system);
        break;
    }
    setActiveLanguageCode(_code);
}

QString LangController::_systemCode(const SystemInfo& system) {
    const QStringList preferred = system.uiLanguages();
    const QLocale locale = preferred.isEmpty() ? QLocale::system() : QLocale(preferred.first());
    // QLocale maps deprecated subtags to their preferred values ("iw" → "he").
    const QString language = QLocale::languageToCode(locale.language()).toLower();
    return language == QLatin1String("ru") ? QStringLiteral("ru") : QStringLiteral("en");
}

} // namespace mirvalo
