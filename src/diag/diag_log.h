#pragma once

#include "platform/platform.h"

#include <QObject>
#include <QString>

namespace mirvalo {

// The opt-in diagnostic journal that every area feeds with its event lines.
class DiagLog : public QObject {
    Q_OBJECT
public:
    explicit DiagLog(Platform platform, QObject* parent = nullptr);

    void add(const QString& text, bool urgent = false);

private:
    Platform _platform;
};

} // namespace mirvalo
