#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqml.h>

namespace mirvalo {

class Clipboard;
class Clock;
class DiagLog;
class FaqStore;
class LangController;
class LinkOpener;
class MirvaloApi;
class SupportQueue;
class SystemInfo;

// What the support page, the about card and the legal pages work with, made once by the composition
// root and handed to their view models (`services: ...`); tests build their own.
class SupportServices : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the composition root")
public:
    struct Deps {
        MirvaloApi& api;
        SupportQueue& queue;
        FaqStore& faq;
        LangController& lang;
        LinkOpener& links;
        SystemInfo& system;
        Clock& clock;
        // The diagnostic journal; null without one.
        DiagLog* diag = nullptr;
        // The other ways to reach support.
        QString botLink;
        QString email;
        // Where a link the system could not open is copied to; null: no copy is offered.
        Clipboard* clipboard = nullptr;
    };

    explicit SupportServices(Deps deps, QObject* parent = nullptr);

    MirvaloApi& api() const { return _d.api; }
    SupportQueue& queue() const { return _d.queue; }
    FaqStore& faq() const { return _d.faq; }
    LangController& lang() const { return _d.lang; }
    Clock& clock() const { return _d.clock; }
    SystemInfo& system() const { return _d.system; }
    DiagLog* diag() const;

    // "version|build" of the about card, worked out at the first call of the run.
    QString appLabel();
    // The support bot in Telegram (or the browser) and the mail composer; false when nothing opened.
    bool openBot() const;
    QString botLink() const { return _d.botLink; }
    Clipboard* clipboard() const { return _d.clipboard; }
    bool openMail() const;

private:
    Deps _d;
    QPointer<DiagLog> _diag;
    QString _appLabel;
};

} // namespace mirvalo
