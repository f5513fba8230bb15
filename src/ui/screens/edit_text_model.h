#pragma once

#include "ui/notify_groups.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QtQml/qqml.h>
#include <functional>
#include <optional>

namespace mirvalo {

// The account screen's one-field edit dialog: title, field, error under it, note, Cancel and Save.
// Validation and the submit are callables of the caller; the model holds the typed text only while
// it is open and drops it on close.
class EditTextModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the screen that opens the dialog")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString hint READ hint CONSTANT)
    Q_PROPERTY(QString note READ note CONSTANT)
    Q_PROPERTY(int keyboard READ keyboard CONSTANT)
    Q_PROPERTY(bool obscure READ obscure CONSTANT)
    Q_PROPERTY(int maxLength READ maxLength CONSTANT)
    // The string-table keys of the confirming button and of its label while the submit runs.
    Q_PROPERTY(QString actionKey READ actionKey CONSTANT)
    Q_PROPERTY(QString busyKey READ busyKey CONSTANT)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(QString error READ error NOTIFY submitChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY submitChanged)
    Q_PROPERTY(bool open READ isOpen NOTIFY openChanged)
public:
    enum Keyboard { Text, Phone, Number, Email };
    Q_ENUM(Keyboard)

    // The error to show, or none when the value was taken.
    using Submit = std::function<QCoro::Task<std::optional<QString>>(QString value)>;
    using Validate = std::function<std::optional<QString>(const QString& value)>;

    struct Options {
        QString title;
        QString hint;
        QString initial;
        QString note;
        bool allowEmpty = false;
        Keyboard keyboard = Text;
        bool obscure = false;
        int maxLength = 0; // 0: no limit
        Validate validate;
        // What the confirming button says: "Save" for an edit; a dialog that does something else
        // names that ("Sign out").
        QString actionKey = QStringLiteral("acct.save");
        QString busyKey = QStringLiteral("acct.saving");
    };

    EditTextModel(Options options, Submit submit, QObject* parent = nullptr);

    QString title() const { return _o.title; }
    QString hint() const { return _o.hint; }
    QString note() const { return _o.note; }
    int keyboard() const { return _o.keyboard; }
    bool obscure() const { return _o.obscure; }
    int maxLength() const { return _o.maxLength; }
    QString actionKey() const { return _o.actionKey; }
    QString busyKey() const { return _o.busyKey; }
    QString text() const { return _text; }
    void setText(const QString& text);
    QString error() const { return _error; }
    bool saving() const { return _saving; }
    bool isOpen() const { return _open; }
    // Closed by a taken value (not by Cancel).
    bool saved() const { return _saved; }

    // Checks the value without its surrounding blanks, then submits it; ignored while saving.
    Q_INVOKABLE void save();
    // Closes without saving; ignored while saving (Escape acts the same).
    Q_INVOKABLE void cancel();

Q_SIGNALS:
    // The error line and the submit that runs.
    void submitChanged();
    void openChanged();
    void textChanged();
    void closed(bool saved);

private:
    QCoro::Task<void> _submit(QString value);
    void _close(bool saved);
    void _setError(const QString& error);

    Options _o;
    Submit _submitFn;
    QString _text;
    QString _error;
    bool _saving = false;
    bool _open = true;
    bool _saved = false;

    NotifyGroups _groups{this, &EditTextModel::submitChanged, &EditTextModel::openChanged};
};

} // namespace mirvalo
