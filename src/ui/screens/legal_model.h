#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqml.h>

namespace mirvalo {

// One legal document's page: its title, its body as plain text and, for the two documents whose
// final text is still to come, the draft note. Texts are string-table keys the view looks up, so
// they follow the language.
class LegalModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Doc doc READ doc WRITE setDoc NOTIFY docChanged)
    Q_PROPERTY(QString titleKey READ titleKey NOTIFY docChanged)
    Q_PROPERTY(QString bodyKey READ bodyKey NOTIFY docChanged)
    Q_PROPERTY(bool draft READ draft NOTIFY docChanged)
public:
    // LegalDoc, in this order.
    enum Doc { Privacy, Terms, Eula };
    Q_ENUM(Doc)

    using QObject::QObject;

    Doc doc() const { return _doc; }
    void setDoc(Doc doc);
    QString titleKey() const;
    QString bodyKey() const;
    bool draft() const { return _doc != Privacy; }

Q_SIGNALS:
    void docChanged();

private:
    Doc _doc = Privacy;
};

using LegalDoc = LegalModel::Doc;

} // namespace mirvalo
