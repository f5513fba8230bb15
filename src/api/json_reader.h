#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace mirvalo {

// Reads the typed fields of a service answer with the records' absent defaults. Absent and null
// read as absent. A value of another JSON type than the field's (a list where a text belongs, a
// text where a number belongs) never converts silently: it reads as absent and is noted as a fault.
// A record read with faults is an unreadable answer, and the operation that asked for it returns
// its own failure value, as for a failed request.
class JsonReader {
public:
    explicit JsonReader(QJsonObject object);

    // A reader of a nested object whose faults count for this one as well.
    JsonReader nested(QJsonObject object) const;

    const QJsonObject& object() const { return _object; }
    QJsonValue value(const char* key) const;
    // Present and not null.
    bool has(const char* key) const;

    // A text, or none.
    std::optional<QString> optText(const char* key);
    QString text(const char* key, const QString& absent = {});
    // The text form of whatever value is there (never a fault).
    QString textForm(const char* key, const QString& absent = {}) const;
    // Any number, truncated towards zero and held within the range of int.
    std::optional<int> optInt(const char* key);
    int integer(const char* key, int absent = 0);
    std::optional<bool> optBool(const char* key);
    bool boolean(const char* key, bool absent = false);
    // The value is exactly JSON true (anything else is simply not true).
    bool isTrue(const char* key) const;
    // A list; absent → empty.
    QJsonArray list(const char* key);
    // A list whose entries must all be objects.
    QList<QJsonObject> objects(const char* key);

    // Notes a fault at `key` (for rules the typed reads above do not cover).
    void fault(const QString& key);
    bool faulted() const { return !_faults->isEmpty(); }
    // The keys that held a value of the wrong type (never the values: they may be secrets).
    QStringList faults() const { return *_faults; }

    // Any number as an int, truncated towards zero and clamped; none for any other value.
    static std::optional<int> toInt(const QJsonValue& value);

private:
    JsonReader(QJsonObject object, std::shared_ptr<QStringList> faults);

    QJsonObject _object;
    std::shared_ptr<QStringList> _faults;
};

} // namespace mirvalo
