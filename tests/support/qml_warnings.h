#pragma once

#include <QStringList>
#include <QtGlobal>

namespace mirvalo::test {

// Every warning the process prints while the collector is installed, so that a view test can
// require that a QML file loads without one.
inline QStringList gWarnings;
inline QtMessageHandler gPreviousHandler = nullptr;

inline void collectWarning(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type != QtDebugMsg && type != QtInfoMsg && !message.contains(QLatin1String("XDG_RUNTIME_DIR"))) {
        gWarnings << message;
    }
    gPreviousHandler(type, context, message);
}

inline void installWarningCollector() {
    gPreviousHandler = qInstallMessageHandler(collectWarning);
}
inline void removeWarningCollector() {
    qInstallMessageHandler(gPreviousHandler);
}

} // namespace mirvalo::test
