#pragma once

#include "i18n/mstrings.h"
#include "platform/platform.h"

#include <QObject>

namespace mirvalo {

// Decides which column of the string table is in force: the user's explicit choice or the system
// language. Publishes the resolved code to mt() and tells its listeners after every change.
class LangController : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString code READ code NOTIFY changed)
    Q_PROPERTY(QString langName READ langName NOTIFY changed)
public:
    explicit LangController(Platform platform, QObject* parent = nullptr);

    MLang lang() const { return _lang; }
    // The language in force: always "ru" or "en"; "ru" until load() has run.
    QString code() const { return _code; }
    QString langName() const { return mLangName(_lang); }

    // Reads the stored choice ("mirvalo_lang"), resolves the code and notifies.
    void load();
    // Applies a new choice at once, notifies, then stores it (a failed write keeps it for this run).
    void set(MLang lang);
    // set() by the stored name; an unknown name counts as "system".
    Q_INVOKABLE void setLangName(const QString& name);

Q_SIGNALS:
    void changed();

private:
    void _resolve();
    // The system's preferred language reduced to "ru" or "en".
    static QString _systemCode(const SystemInfo& system);
    Platform _platform;
    MLang _lang = MLang::system;
    QString _code = QStringLiteral("ru");
};

} // namespace mirvalo
