#pragma once

#include "ui/notify_groups.h"

#include <QObject>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqml.h>

namespace mirvalo {

// The servers screen's list for the chosen segment (0 in Russia, 1 abroad): section headings,
// tiles and notes in display order. Texts follow the language through `lang`.
//
// Each row is a map: kind "heading" (text), "note" (text), "gap" (size) or "tile" (server, title,
// subtitle, flag, locked, selected, index — the tile's place among the tiles, for the staggered
// entrance).
class ServersModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList servers MEMBER _servers WRITE setServers NOTIFY inputsChanged)
    Q_PROPERTY(QVariantList locked MEMBER _locked WRITE setLocked NOTIFY inputsChanged)
    Q_PROPERTY(int currentId MEMBER _currentId WRITE setCurrentId NOTIFY inputsChanged)
    Q_PROPERTY(bool isOrg MEMBER _isOrg WRITE setIsOrg NOTIFY inputsChanged)
    Q_PROPERTY(int seg MEMBER _seg WRITE setSeg NOTIFY inputsChanged)
    Q_PROPERTY(QString lang MEMBER _lang WRITE setLang NOTIFY inputsChanged)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY rowsChanged)
public:
    using QObject::QObject;

    void setServers(const QVariantList& servers);
    void setLocked(const QVariantList& locked);
    void setCurrentId(int id);
    void setIsOrg(bool isOrg);
    void setSeg(int seg);
    void setLang(const QString& lang);

    QVariantList rows() const;

    // The segment a fresh opening starts on: abroad when the current server gives access to Russia.
    Q_INVOKABLE static int initialSeg(const QVariantMap& current);
    // Wider than 0.9 : 1 (exactly 0.9 is tall).
    Q_INVOKABLE static bool isWide(qreal width, qreal height);
    // The heading of a region group: its translation, or the key in capitals.
    static QString regionTitle(const QString& region);

Q_SIGNALS:
    void inputsChanged();
    void rowsChanged();

private:
    template <typename T> void assign(T& field, const T& value);

    QVariantList _servers;
    QVariantList _locked;
    int _currentId = 0;
    bool _isOrg = false;
    int _seg = 0;
    QString _lang;

    NotifyGroups _groups{this, &ServersModel::inputsChanged, &ServersModel::rowsChanged};
};

} // namespace mirvalo
