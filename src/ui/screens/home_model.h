#pragma once

#include <QObject>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqml.h>
#include <optional>

namespace mirvalo {

struct ServerItem;

// What the home screen shows for the tunnel's live values and the selected server: the status
// sentence and its colour, the speed chip, which cards appear, the routing rows. Texts follow the
// language through `lang` (bound to Texts.code). Colours are named by their MColors role.
class HomeModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantMap server READ server WRITE setServer NOTIFY inputsChanged)
    Q_PROPERTY(int status MEMBER _status WRITE setStatus NOTIFY inputsChanged)
    Q_PROPERTY(int health MEMBER _health WRITE setHealth NOTIFY inputsChanged)
    Q_PROPERTY(int pingMs MEMBER _pingMs WRITE setPingMs NOTIFY inputsChanged)
    Q_PROPERTY(double downMbps MEMBER _downMbps WRITE setDownMbps NOTIFY inputsChanged)
    Q_PROPERTY(double upMbps MEMBER _upMbps WRITE setUpMbps NOTIFY inputsChanged)
    Q_PROPERTY(QString error MEMBER _error WRITE setError NOTIFY inputsChanged)
    Q_PROPERTY(bool allVpn MEMBER _allVpn WRITE setAllVpn NOTIFY inputsChanged)
    // The parent's schedule keeps the internet closed: a connected tunnel carries nothing outside.
    Q_PROPERTY(bool parentalClosed MEMBER _parentalClosed WRITE setParentalClosed NOTIFY inputsChanged)
    Q_PROPERTY(QString lang MEMBER _lang WRITE setLang NOTIFY inputsChanged)

    // What the screen shows. Each group notifies only when what it shows changes, so that a new
    // rate reaching the chip leaves the sentence, the cards and the routing rows alone.
    Q_PROPERTY(QString statusText READ statusText NOTIFY statusChanged)
    Q_PROPERTY(QString statusRole READ statusRole NOTIFY statusChanged)
    Q_PROPERTY(bool chipVisible READ chipVisible NOTIFY chipChanged)
    Q_PROPERTY(QString chipText READ chipText NOTIFY chipChanged)
    Q_PROPERTY(bool noTrafficCard READ noTrafficCard NOTIFY cardsChanged)
    Q_PROPERTY(bool ruWarning READ ruWarning NOTIFY cardsChanged)
    Q_PROPERTY(QString flagCode READ flagCode NOTIFY countryChanged)
    Q_PROPERTY(QString countryName READ countryName NOTIFY countryChanged)
    // [{label, value, role}] of the routing card.
    Q_PROPERTY(QVariantList routeRows READ routeRows NOTIFY routeRowsChanged)
public:
    using QObject::QObject;

    QVariantMap server() const { return _server; }
    void setServer(const QVariantMap& server);
    void setStatus(int status);
    void setHealth(int health);
    void setPingMs(int ms);
    void setDownMbps(double mbps);
    void setUpMbps(double mbps);
    void setError(const QString& error);
    void setAllVpn(bool allVpn);
    void setParentalClosed(bool closed);
    void setLang(const QString& lang);

    QString statusText() const;
    QString statusRole() const;
    bool chipVisible() const;
    QString chipText() const;
    bool noTrafficCard() const;
    bool ruWarning() const;
    QString flagCode() const;
    QString countryName() const;
    QVariantList routeRows() const;

    // Wider than 1.15 : 1 (exactly 1.15 is tall).
    Q_INVOKABLE static bool isWide(qreal width, qreal height);
    // The ring of the wide layout: the body's height less 70, within 120…240.
    Q_INVOKABLE static qreal wideRingSize(qreal bodyHeight);

Q_SIGNALS:
    // An input changed.
    void inputsChanged();
    void statusChanged();
    void chipChanged();
    void cardsChanged();
    void countryChanged();
    void routeRowsChanged();

private:
    // What was last shown, to tell which groups an input's change reached.
    struct Shown {
        QString statusText;
        QString statusRole;
        bool chipVisible = false;
        QString chipText;
        bool noTrafficCard = false;
        bool ruWarning = false;
        QString flagCode;
        QString countryName;
        QVariantList routeRows;
    };
    template <typename T> void assign(T& field, const T& value);
    bool connectedWith(int health) const;
    Shown shown() const;
    void notifyShown();

    QVariantMap _server;
    int _status = 0;
    int _health = 0;
    int _pingMs = 0;
    double _downMbps = 0;
    double _upMbps = 0;
    QString _error;
    bool _allVpn = false;
    bool _parentalClosed = false;
    QString _lang;
    std::optional<Shown> _shown;
};

} // namespace mirvalo
